// The JPEG decoder component: the decoder object behind the codec
// framework's seven slots, with crop rectangles aligned to the MCU grid, the
// output size that selects the DCT scale, region decoding through random
// access and the fill of the delivered lines' right and bottom edges.
#include "jpeg/decoder_component.h"
#include "platform/internal.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace lupex::jpeg {
namespace {

// Adapts the JPEG decoder object to a codec component that is driven through a table of
// operations. Open creates the decoder and caches its size, MCU layout and colour id; setting a
// crop or an output size then recomputes the aligned rectangles, the scale factor and the plane
// geometry from that cache. Scanlines checks the caller's planes against this geometry and decodes
// the aligned crop, either in one sequential band or one MCU row at a time. RGB frames pass
// through temporary planes and are packed, while other frames get their right and bottom edges
// completed in place. The component must be open before properties are set or lines are decoded.
constexpr int32_t kMaxReadBuffer = 0x20000;

// Component property ids beyond the shared vocabulary.
enum : uint32_t {
    // Reading 0x1501 is refused as unsupported, as is setting it, while reading 0x1503 answers 1.
    kPropCapability1501 = 0x1501,
    kPropCapability1503 = 0x1503,
    kPropProgressive = 0x1506,
    kPropRgb = 0x1507,
    kPropAccepted = 0x1508,
    kPropSmallMcu = 0x1512,
    kPropStream = 0x1603
};

// Sizes are in bytes and cover whole MCU rows. ComputeLines gives both chroma entries the same
// values.
struct Geometry {
    int32_t lumaSize, chromaSize[2];
    int32_t lumaPitch, chromaPitch[2];
};

struct Component {
    MCodecComponent base;  // first word: the operation table
    OMCM_CMgr* manager;
    JpgDecContext* decoder;
    int32_t precision, components, width, height;
    int32_t outWidth, outHeight;
    // Three views of the crop: `requested` is what the caller set, in image coordinates;
    // `alignedImage` is that area widened to the MCU grid; `alignedOutput` is the widened area
    // divided by the factor.
    MIntRect requested, alignedImage, alignedOutput;
    int32_t factor;
    MCodecProgress progress;
    uint32_t reportedId;
    int32_t rgb;
    uint32_t sourceId;
    int32_t hFactor, vFactor;
    Geometry lines;
    // Allows one sequential decode of the full image. Opening sets it, and a partial crop or the
    // first decode clears it; after that, decoding goes through region requests.
    int32_t wholeImage;
    int32_t colorType;
    int32_t mcusPerRow, mcuRows, mcuWidth, mcuHeight;
    int32_t blocksPerMcu;
    int32_t progressive;
    MCodecComponentOps ops;
    MMgr* mgr;
    MMemHandle memory;
};

// Valid only because `base` is the first member, so a pointer to it is also a pointer to the whole
// component.
Component* Self(MCodecComponent* c) {
    return reinterpret_cast<Component*>(c);
}

MStatus Convert(int32_t code) {
    return MdUtilsDecodeConvertResult(code);
}

// Adds in 64 bits, so values near INT32_MAX do not overflow before the division. For example, 17
// by 8 gives 3.
int32_t CeilDiv(int32_t a, int32_t b) {
    return int32_t((int64_t(a) + b - 1) / b);
}

// Chroma factors an old colour id stands for; false for ids the component
// does not produce.
bool FactorsOf(uint32_t id, int32_t* h, int32_t* v) {
    struct Entry {
        uint32_t id;
        int32_t h, v;
    };
    static constexpr Entry kTable[] = {
        {MD_OLD_COLOR_I420, 2, 2}, {MD_OLD_COLOR_I422, 2, 1},  {MD_OLD_COLOR_I440, 1, 2},
        {MD_OLD_COLOR_I444, 1, 1}, {MD_OLD_COLOR_GRAY8, 1, 1}, {MD_COLOR_I4H2V4, 2, 4},
        {MD_COLOR_I4V4, 1, 4},     {MD_OLD_COLOR_I411, 4, 1},  {MD_COLOR_I4H3, 3, 1},
        {MD_OLD_COLOR_I4V4, 1, 4}, {MD_OLD_COLOR_RGB24, 1, 1},
    };
    // An id missing from the table returns false and leaves both factors unwritten.
    for (const Entry& e : kTable)
        if (e.id == id) {
            *h = e.h;
            *v = e.v;
            return true;
        }
    return false;
}

// Colour type to old colour id; type 5 by its chroma factors. 0 when refused.
uint32_t MapColorType(JpgDecContext* d, int32_t* type) {
    static constexpr uint32_t kByType[5] = {MD_OLD_COLOR_I420, MD_OLD_COLOR_I422, MD_OLD_COLOR_I440,
                                            MD_OLD_COLOR_I444, MD_OLD_COLOR_GRAY8};
    // Types 0 to 4 index the table directly and need no query to the decoder.
    if (*type >= 0 && *type < 5) return kByType[*type];
    int32_t f[2] = {0, 0};
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_CHROMA_FACTORS, f, 8);
    // This layout is folded into the ordinary 2 by 1 type, so the caller's stored type changes
    // along with the id. The layouts below keep the type they came with.
    if (f[0] == 2 && f[1] == 1) {
        *type = JPG_COLOR_H2V1;
        return MD_OLD_COLOR_I422;
    }
    if (f[0] == 2 && f[1] == 4) return MD_COLOR_I4H2V4;
    if (f[0] == 1 && f[1] == 4) return MD_COLOR_I4V4;
    if (f[0] == 4 && f[1] == 1) return MD_OLD_COLOR_I411;
    if (f[0] == 3 && f[1] == 1) return MD_COLOR_I4H3;
    // OpenDecoder turns 0 into an unsupported error. Factors of 2 by 2 that arrive here under a
    // type outside 0 to 4 are refused as well.
    return 0;
}

// Plane sizes and pitches for the output crop, in 64-bit; false when a size
// does not fit int32. An RGB frame is delivered packed, 3 bytes per pixel.
bool ComputeLines(Component* c) {
    // Rows are counted in whole MCUs, since the decoder writes complete blocks. An output height
    // of 50 with 16-line MCUs needs 64 rows.
    int64_t rows = int64_t(c->mcuHeight) * CeilDiv(c->outHeight, c->mcuHeight);
    int64_t bitsPerSample = c->rgb ? 3 * int64_t(c->precision) : c->precision;
    // Width in whole MCUs, turned into bits and rounded up to a multiple of 4 bytes. With 16-pixel
    // MCUs, 8 bits and an output width of 100, 7 MCUs give 896 bits and a pitch of 112. Packed RGB
    // with 8-pixel MCUs takes 13 MCUs, 2496 bits and 312 bytes.
    int64_t pitch =
        (int64_t(c->mcuWidth) * bitsPerSample * CeilDiv(c->outWidth, c->mcuWidth) + 31) / 32 * 4;
    // Chroma is derived from the padded luma pitch, not from the image width: 112 with a factor of
    // 2 gives 56.
    int64_t chromaPitch = (pitch + c->hFactor - 1) / c->hFactor;
    int64_t chromaRows = (rows + c->vFactor - 1) / c->vFactor;
    int64_t lumaSize = pitch * rows, chromaSize = chromaPitch * chromaRows;
    // Both sizes are tested before any field is written, so a refusal leaves the previous geometry
    // in place.
    if (!platform::FitsInt32Size(lumaSize) || !platform::FitsInt32Size(chromaSize)) return false;
    c->lines.lumaPitch = int32_t(pitch);
    c->lines.chromaPitch[0] = c->lines.chromaPitch[1] = int32_t(chromaPitch);
    c->lines.lumaSize = int32_t(lumaSize);
    c->lines.chromaSize[0] = c->lines.chromaSize[1] = int32_t(chromaSize);
    return true;
}

// Aligns a rectangle given in output coordinates to the MCU grid.
bool AlignCrop(Component* c, const MIntRect& r) {
    // Works in 64 bits, because output coordinates multiplied by the factor may exceed the int32
    // range before they are clamped.
    const int64_t f = c->factor, wi = c->width, hi = c->height;
    const int64_t mw = c->mcuWidth, mh = c->mcuHeight;
    auto clampTo = [](int64_t v, int64_t limit) { return v < 0 ? 0 : v > limit ? limit : v; };
    // The left and top edges move down to an MCU border, the right and bottom edges move up, and
    // the image limits the result. With 16-pixel MCUs, 20 to 50 becomes 16 to 64, or 16 to 60 in
    // an image 60 wide.
    int64_t left = std::min(wi, mw * (clampTo(f * r.left, wi) / mw));
    int64_t top = std::min(hi, mh * (clampTo(f * r.top, hi) / mh));
    int64_t right = std::max(left, std::min(wi, mw * ((clampTo(f * r.right, wi) + mw - 1) / mw)));
    int64_t bottom = std::max(top, std::min(hi, mh * ((clampTo(f * r.bottom, hi) + mh - 1) / mh)));
    // Back to output coordinates, with the ends rounded up so that a partly covered last pixel is
    // kept: 101 at factor 2 ends at 51.
    MIntRect out{int32_t(left / f), int32_t(top / f), int32_t((right + f - 1) / f),
                 int32_t((bottom + f - 1) / f)};
    c->alignedOutput = out;
    bool empty = c->requested.right <= c->requested.left || c->requested.bottom <= c->requested.top;
    if (empty) {
        c->alignedImage = out;
    } else {
        // Corners back in image coordinates, never past the image.
        c->alignedImage = MIntRect{int32_t(out.left * f), int32_t(out.top * f),
                                   int32_t(std::min<int64_t>(wi, out.right * f)),
                                   int32_t(std::min<int64_t>(hi, out.bottom * f))};
    }
    // The output size follows the aligned rectangle, so it can be larger than the crop the caller
    // asked for. It also replaces the even size chosen on opening.
    c->outWidth = out.right - out.left;
    c->outHeight = out.bottom - out.top;
    // The flag is only ever cleared here. Setting the crop back to the full image does not bring
    // back the sequential path.
    if (left != 0 || top != 0 || right != wi || bottom != hi) c->wholeImage = 0;
    return ComputeLines(c);
}

// The requested crop at the current factor, in output coordinates.
bool RealignRequested(Component* c) {
    const int32_t f = c->factor;
    const MIntRect& r = c->requested;
    // Starts round down and ends round up, so scaling never cuts into the request. At factor 8, 20
    // to 50 becomes 2 to 7, which AlignCrop expands to 16 to 56 before it aligns to MCUs.
    return AlignCrop(c, MIntRect{r.left / f, r.top / f, CeilDiv(r.right, f), CeilDiv(r.bottom, f)});
}

int32_t ReadOption(OMCM_CMgr* manager, uint32_t key, int32_t fallback) {
    int32_t value = 0;
    // A failed lookup yields the fallback, so an option missing from the manager is not an error.
    return OMCM_GetGlobalData(manager, key, &value, int32_t(sizeof value)) == MOK ? value
                                                                                  : fallback;
}

MStatus OpenDecoder(Component* c, MStream* stream) {
    int32_t start = MStreamTell(stream);
    int32_t size = MStreamGetSize(stream);
    // The decoder reads from the stream's current position, so that position is set again after
    // the size query.
    MStreamSeek(stream, MSTREAM_SEEK_START, start);
    int32_t bufferSize = 0;
    // Small streams get a buffer of their own size rounded up to 1024 bytes, for example 2048 for
    // 1500. The limit of 131072 bytes is tested first, which also keeps size + 1023 from
    // overflowing. A size of 0 or less leaves 0, and the decoder then takes its default.
    if (size > 0)
        bufferSize = size >= kMaxReadBuffer ? kMaxReadBuffer : (size + 1023) / 1024 * 1024;

    JpgDecCreateParam p{};
    p.stream = stream;
    p.indexInterval = ReadOption(c->manager, OMCM_KEY_JPEG_DECODER_OPTION, 0);
    p.readBufferSize = ReadOption(c->manager, OMCM_KEY_JPEG_EDITOR_OPTION, bufferSize);
    void* callback = nullptr;
    // The stream callback is optional: without one the field stays null from the initialisation of
    // `p`.
    if (OMCM_GetGlobalPointer(c->manager, OMCM_KEY_JPEG_DECODER_STREAM, &callback) == MOK)
        p.streamCallback = reinterpret_cast<JpgStreamCallback>(callback);

    int32_t status = ojlJpgDecoderCreate(&c->decoder, &p);
    if (status != JPG_OK) return Convert(status);
    JpgDecContext* d = c->decoder;
    int32_t v[2];
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_COLOR_TYPE, &c->colorType, 4);
    uint32_t id = MapColorType(d, &c->colorType);
    // The decoder already exists at this point and stays in the component after this error. The
    // next Open or Close destroys it.
    if (!id) return MERR_UNSUPPORTED;
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_SIZE, v, 8);
    c->width = v[0];
    c->height = v[1];
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_COMPONENTS, &c->components, 4);
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_PRECISION, &c->precision, 4);
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_MCU_SIZE, v, 8);
    c->mcuWidth = v[0];
    c->mcuHeight = v[1];
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_MCU_COUNT, v, 8);
    c->mcusPerRow = v[0];
    c->mcuRows = v[1];
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_MCU_BLOCKS, &c->blocksPerMcu, 4);
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_RGB, &c->rgb, 4);
    int32_t kind = 0;
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_SCAN_KIND, &kind, 4);
    c->progressive = kind == JPG_SCAN_PROGRESSIVE;

    c->requested = c->alignedImage = c->alignedOutput = MIntRect{0, 0, c->width, c->height};
    // Until a crop or an output size is set, the output size is rounded up to even numbers: a
    // width of 101 is reported as 102. The aligned rectangles keep the true 101.
    c->outWidth = (c->width + 1) & ~1;
    c->outHeight = (c->height + 1) & ~1;
    c->factor = 1;
    c->wholeImage = 1;
    c->sourceId = c->reportedId = id;
    // The result needs no check, because each id MapColorType can return other than 0 has a row in
    // the table.
    FactorsOf(id, &c->hFactor, &c->vFactor);
    if (c->rgb) {
        // DecodeRgb reads all three planes with one index per pixel, so RGB frames with subsampled
        // components cannot be packed and are refused.
        if (c->hFactor != 1 || c->vFactor != 1) return MERR_UNSUPPORTED;
        c->sourceId = c->reportedId = MD_OLD_COLOR_RGB24;
    }
    // Plane sizes beyond the int32 limit are reported as a lack of memory.
    return ComputeLines(c) ? MOK : MERR_NO_MEMORY;
}

// Region decoding: one MCU row of the aligned crop per request.
MStatus DecodeRegion(Component* c, uint8_t* planes[3], int32_t* pitches) {
    const MIntRect& r = c->alignedImage;
    const int32_t mw = c->mcuWidth, mh = c->mcuHeight, f = c->factor;
    // The end column is rounded up: with 16-pixel MCUs, 16 to 60 starts at column 1 and covers 3
    // MCUs. The rounding matters at the right border, where the image may end inside an MCU.
    int32_t firstColumn = r.left / mw, count = CeilDiv(r.right, mw) - firstColumn;
    // Output lines produced by one MCU row: 16-line MCUs at factor 2 advance the luma pointer by 8
    // lines.
    int32_t lumaStep = mh / f;
    // A step of 0 for one-component images leaves the chroma pointers where they are, as there are
    // no chroma rows to write.
    int32_t chromaStep = c->components == 1 ? 0 : lumaStep / c->vFactor;
    // The loop moves these copies, so the caller's plane pointers keep their values for FillEdges
    // and the RGB packing.
    uint8_t* p[3] = {planes[0], planes[1], planes[2]};
    for (int32_t row = r.top / mh; row < CeilDiv(r.bottom, mh); ++row) {
        JpgPlaneSet out{p, pitches};
        JpgReadRequest req{JPG_READ_SAMPLES, count, firstColumn, row, &out};
        // Stops at the first failing row; the rows above it have already been written to the
        // planes.
        if (int32_t status = ojlJpgDecoderReadMCUs(c->decoder, &req)) return Convert(status);
        p[0] += int64_t(lumaStep) * pitches[0];
        for (int i = 1; i < 3 && chromaStep; ++i) p[i] += int64_t(chromaStep) * pitches[i];
    }
    return MOK;
}

MStatus DecodeCrop(Component* c, uint8_t* planes[3], int32_t* pitches) {
    if (c->wholeImage) {
        // Cleared before decoding, so a repeated call goes to DecodeRegion. The decoder's band
        // position would by then be at the bottom, and Scanlines would deliver no lines.
        c->wholeImage = 0;
        // The band is counted in image lines, not scaled output lines, because that is the unit
        // ojlJpgDecoderScanlines works in.
        int32_t lines = c->alignedImage.bottom - c->alignedImage.top;
        return Convert(ojlJpgDecoderScanlines(c->decoder, planes, pitches, nullptr, &lines));
    }
    return DecodeRegion(c, planes, pitches);
}

// Copies one sample within a plane when both lie inside pitch x rows.
struct PlaneView {
    uint8_t* base;
    int32_t pitch, rows;
    void CopyColumn(int32_t from, int32_t to, int32_t count) const {
        // Columns outside the pitch make the call do nothing, so FillEdges can pass computed
        // positions without testing each one. A null base, used for missing chroma, is skipped the
        // same way.
        if (!base || from < 0 || to < 0 || from >= pitch || to >= pitch) return;
        for (int32_t y = 0; y < count && y < rows; ++y)
            base[int64_t(y) * pitch + to] = base[int64_t(y) * pitch + from];
    }
    void CopyRow(int32_t from, int32_t to, int32_t bytes) const {
        if (!base || from < 0 || to < 0 || from >= rows || to >= rows) return;
        // The byte count is limited to the pitch, so a copy never runs into the following row.
        std::memmove(base + int64_t(to) * pitch, base + int64_t(from) * pitch,
                     size_t(std::min(bytes, pitch)));
    }
};

// Completes the right and bottom edges of the delivered lines.
void FillEdges(const Component* c, uint8_t* planes[3], const int32_t* pitches, int32_t lineCount) {
    const int32_t w = c->outWidth, h = c->outHeight, f = c->factor;
    const int32_t hf = c->hFactor, vf = c->vFactor;
    const uint32_t id = c->reportedId;
    const bool colour = c->components == 3;
    // Row limits come from the reported plane sizes, which Scanlines requires the caller's planes
    // to match. They bound the copies below.
    const int32_t lumaRows = c->lines.lumaPitch ? c->lines.lumaSize / c->lines.lumaPitch : 0;
    const int32_t chromaRows =
        c->lines.chromaPitch[0] ? c->lines.chromaSize[0] / c->lines.chromaPitch[0] : 0;
    PlaneView luma{planes[0], pitches[0], lumaRows};
    // Without three components the chroma bases are null, which turns each chroma copy below into
    // a no-op.
    PlaneView chroma[2] = {{colour ? planes[1] : nullptr, pitches[1], chromaRows},
                           {colour ? planes[2] : nullptr, pitches[2], chromaRows}};
    const bool halvedFamily =
        id == MD_OLD_COLOR_I420 || id == MD_OLD_COLOR_I440 || id == MD_OLD_COLOR_I422;
    const bool planarFamily = halvedFamily || id == MD_OLD_COLOR_I444;
    const int32_t ch = CeilDiv(h, vf);

    // True when scaling rounded the width up, so the last output column covers image columns that
    // do not exist. For width 101 at factor 2 the right end is 51 and 102 exceeds 101, so column
    // 50 is replaced by column 49.
    if (int64_t(c->width) < int64_t(f) * c->alignedOutput.right && w > 1) {
        luma.CopyColumn(w - 2, w - 1, lineCount);
        // Chroma column that belongs to the last luma column: for an output width of 51 and a
        // factor of 2, column 24 is copied to 25.
        int32_t col = (w - 1) / hf;
        if (planarFamily && col > 0)
            for (const PlaneView& p : chroma) p.CopyColumn(col - 1, col, lineCount / vf);
    } else if (w % 2 == 1 && halvedFamily && w >= 2) {
        for (const PlaneView& p : chroma) p.CopyColumn(w / hf - 1, w / hf, ch);
    } else if (w % 4 != 0 && id == MD_OLD_COLOR_I411 && w > 4) {
        for (const PlaneView& p : chroma)
            for (int32_t k = 1; k <= w % 4; ++k) p.CopyColumn(w / 4 - 1, w / 4 - 1 + k, ch);
    }

    // The same test as for the width, applied to rows: a last row that reaches past the image's
    // height is replaced by the row above it.
    if (int64_t(c->height) < int64_t(f) * c->alignedOutput.bottom && h > 1) {
        luma.CopyRow(h - 2, h - 1, w);
        if (planarFamily && ch >= 2)
            for (const PlaneView& p : chroma) p.CopyRow(ch - 2, ch - 1, CeilDiv(w, hf));
    } else if (h % 2 == 1 && halvedFamily) {
        if (ch >= 2)
            for (const PlaneView& p : chroma) p.CopyRow(ch - 2, ch - 1, CeilDiv(w, hf));
    } else if (h % 4 != 0 && id == MD_OLD_COLOR_I4V4) {
        // The source row cannot fall below 0: a height of 3 gives row 0, while 102 gives row 24,
        // repeated into 25 and 26.
        int32_t from = std::max(1, h / 4) - 1;
        for (const PlaneView& p : chroma)
            for (int32_t k = 1; k <= h % 4; ++k) p.CopyRow(from, from + k, CeilDiv(w, hf));
    } else if (w % 3 != 0 && id == MD_COLOR_I4H3) {
        for (const PlaneView& p : chroma) p.CopyColumn(w / 3 - 1, w / 3, ch);
    }
}

// An RGB frame decodes into three temporary planes and is packed B, G, R.
MStatus DecodeRgb(Component* c, uint8_t* planes[3], int32_t* pitches) {
    // The temporary planes have room beyond the crop, because the decoder writes whole MCUs. An
    // output width of 101 with 8-pixel MCUs gives 104 + 8 = 112.
    int64_t w = (int64_t(c->outWidth) + 7) / 8 * 8 + c->mcuWidth;
    int64_t h = (int64_t(c->outHeight) + 7) / 8 * 8 + c->mcuHeight;
    int32_t bytes;
    if (!lupex::platform::CheckedMulSize(w * h, 3, &bytes)) return MERR_NO_MEMORY;
    uint8_t* temp = static_cast<uint8_t*>(MMgrAlloc(c->mgr, bytes));
    if (!temp) return MERR_NO_MEMORY;
    // One allocation holds the three planes back to back, so a single free releases them all.
    uint8_t* t[3] = {temp, temp + w * h, temp + 2 * w * h};
    int32_t tp[3] = {int32_t(w), int32_t(w), int32_t(w)};
    MStatus status = DecodeCrop(c, t, tp);
    if (status == MOK) {
        for (int32_t y = 0; y < c->outHeight; ++y) {
            uint8_t* dst = planes[0] + int64_t(y) * pitches[0];
            for (int32_t x = 0; x < c->outWidth; ++x) {
                // The source index uses the temporary width, not the output width or the caller's
                // pitch, and is computed in 64 bits.
                int64_t k = y * w + x;
                dst[3 * x] = t[2][k];
                dst[3 * x + 1] = t[1][k];
                dst[3 * x + 2] = t[0][k];
            }
        }
    }
    // Reached after success and failure alike, so the temporary block does not leak when decoding
    // fails.
    MMgrFree(c->mgr, temp);
    return status;
}

bool SizeIs(int32_t size, size_t expected) {
    return size == int32_t(expected);
}

void PutPair(void* value, int32_t a, int32_t b) {
    int32_t v[2] = {a, b};
    // Copying bytes avoids any demand on the alignment of the caller's buffer.
    std::memcpy(value, v, sizeof v);
}

}  // namespace
}  // namespace lupex::jpeg

using namespace lupex::jpeg;

MStatus MDecoder_OJL2Create(OMCM_CMgr* manager, void** out) {
    if (!manager || !out) return MERR_INVALID_PARAM;
    *out = nullptr;
    void* memory = nullptr;
    OMCM_GetGlobalPointer(manager, OMCM_KEY_MEMORY_HANDLE, &memory);
    MMgr* mgr = nullptr;
    if (MMgrInit(memory, &mgr) != MOK || !mgr) return MERR_NO_MEMORY;
    // The component comes from the memory handle and not from the manager built on it, so it can
    // outlive that manager while Close shuts things down.
    Component* c = static_cast<Component*>(MMemAlloc(memory, int32_t(sizeof(Component))));
    if (!c) {
        MMgrUninit(mgr);
        return MERR_NO_MEMORY;
    }
    // Zeroing matters beyond tidiness: Open, Close and the property calls use a null `decoder` to
    // tell that nothing is open.
    std::memset(c, 0, sizeof *c);
    void* fast = nullptr;
    // The fast memory manager is optional and is attached only when the lookup succeeds with a
    // pointer.
    if (OMCM_GetGlobalPointer(manager, OMCM_KEY_FAST_MEMORY_MGR, &fast) == MOK && fast)
        MMgrSetIramMgr(mgr, fast);
    c->manager = manager;
    c->mgr = mgr;
    c->memory = memory;
    c->factor = 1;
    c->ops.common = MCodecComponentCommonOps{MDecoder_OJL2Open,    MDecoder_OJL2Close,
                                             MDecoder_OJL2GetId,   MDecoder_OJL2GetVersion,
                                             MDecoder_OJL2GetProp, MDecoder_OJL2SetProp};
    c->ops.Scanlines = MDecoder_OJL2Scanlines;
    // The table sits inside the component itself, so a byte copy of the component would still
    // point to the original's table.
    c->base.ops = &c->ops.common;
    *out = c;
    return MOK;
}

MStatus MDecoder_OJL2Open(MCodecComponent* component, void* source) {
    if (!component || !source) return MERR_INVALID_PARAM;
    Component* c = Self(component);
    MStream* stream = static_cast<MStream*>(source);
    // Opening again is allowed: the old decoder goes first, so its memory is not lost when
    // OpenDecoder stores the new one.
    if (c->decoder) {
        ojlJpgDecoderDestroy(c->decoder);
        c->decoder = nullptr;
    }
    int32_t start = MStreamTell(stream);
    MStatus status = OpenDecoder(c, stream);
    // A failed open leaves the stream where the caller had it, so another decoder can be tried on
    // it.
    if (status != MOK) MStreamSeek(stream, MSTREAM_SEEK_START, start);
    return status;
}

MStatus MDecoder_OJL2Close(MCodecComponent* component) {
    if (!component) return MERR_INVALID_PARAM;
    Component* c = Self(component);
    if (c->decoder) ojlJpgDecoderDestroy(c->decoder);
    // The handle is held in a local variable because the component that stores it is the last
    // thing freed. The manager is shut down first, while `c->mgr` can still be read.
    MMemHandle memory = c->memory;
    MMgrGetMemContext(c->mgr, &memory);
    MMgrUninit(c->mgr);
    MMemFree(memory, c);
    return MOK;
}

MStatus MDecoder_OJL2GetId(MCodecComponent* component, uint32_t* id) {
    if (!component || !id) return MERR_INVALID_PARAM;
    *id = MD_COMPONENT_ID_JPEG_DECODER;
    return MOK;
}

MStatus MDecoder_OJL2GetVersion(MCodecComponent* component, int32_t* major, int32_t* minor,
                                int32_t* build, char* text, int32_t textLength) {
    // Each output is optional and skipped when null. The text is formatted only when a buffer with
    // room is given, and its status then becomes the result.
    if (!component) return MERR_INVALID_PARAM;
    if (major) *major = MCODEC_COMPONENT_VERSION_MAJOR;
    if (minor) *minor = MCODEC_COMPONENT_VERSION_MINOR;
    if (build) *build = MCODEC_COMPONENT_VERSION_BUILD;
    if (text && textLength > 0)
        return ODK_FormatVersionInfo(MCODEC_COMPONENT_VERSION_MAJOR, MCODEC_COMPONENT_VERSION_MINOR,
                                     MCODEC_COMPONENT_VERSION_BUILD, MCODEC_COMPONENT_VERSION_TEXT,
                                     text, uint32_t(textLength));
    return MOK;
}

// Most answers come from fields cached by Open or recomputed by the crop and size setters. Only
// the index properties need an open decoder and report a bad state without one.
MStatus MDecoder_OJL2GetProp(MCodecComponent* component, uint32_t id, void* value, int32_t size) {
    if (!component || !value) return MERR_INVALID_PARAM;
    Component* c = Self(component);
    auto word = [&](int32_t v) -> MStatus {
        if (!SizeIs(size, sizeof(int32_t))) return MERR_INVALID_PARAM;
        std::memcpy(value, &v, sizeof v);
        return MOK;
    };
    auto pair = [&](int32_t a, int32_t b) -> MStatus {
        if (!SizeIs(size, 2 * sizeof(int32_t))) return MERR_INVALID_PARAM;
        PutPair(value, a, b);
        return MOK;
    };
    auto triple = [&](int32_t a, int32_t b, int32_t d) -> MStatus {
        if (!SizeIs(size, 3 * sizeof(int32_t))) return MERR_INVALID_PARAM;
        int32_t v[3] = {a, b, d};
        std::memcpy(value, v, sizeof v);
        return MOK;
    };
    switch (id) {
        case MCODEC_PROP_LINE_DATA_KIND:
            return word(MCODEC_LINES_PLANAR_CROP);
        case MCODEC_PROP_IMAGE_SIZE:
            return pair(c->width, c->height);
        case MCODEC_PROP_PROGRESS:
            if (!SizeIs(size, sizeof(MCodecProgress))) return MERR_INVALID_PARAM;
            std::memcpy(value, &c->progress, sizeof c->progress);
            return MOK;
        case MCODEC_PROP_SOURCE_BITS:
            // All components together: 3 components of 8 bits answer 24.
            return word(c->components * c->precision);
        case MCODEC_PROP_CROP:
            if (!SizeIs(size, sizeof(MIntRect))) return MERR_INVALID_PARAM;
            std::memcpy(value, &c->alignedOutput, sizeof(MIntRect));
            return MOK;
        case MCODEC_PROP_OUTPUT_SIZE:
            return pair(c->outWidth, c->outHeight);
        case MCODEC_PROP_COMPONENT_FORMAT:
            if (!c->reportedId) c->reportedId = c->sourceId;
            return word(int32_t(c->sourceId));
        case kPropCapability1501:
            return MERR_UNSUPPORTED;
        case kPropCapability1503:
            return word(1);
        case MCODEC_PROP_PLANE_SIZES:
            return triple(c->lines.lumaSize, c->lines.chromaSize[0], c->lines.chromaSize[1]);
        case MCODEC_PROP_PLANE_PITCHES:
            return triple(c->lines.lumaPitch, c->lines.chromaPitch[0], c->lines.chromaPitch[1]);
        case kPropProgressive:
            return word(c->progressive);
        case kPropRgb:
            return word(c->rgb);
        case kPropAccepted: {
            // Unlike most ids here, this one accepts a buffer larger than needed and fills just
            // its first four bytes.
            if (size < int32_t(sizeof(int32_t))) return MERR_INVALID_PARAM;
            int32_t one = 1;
            std::memcpy(value, &one, sizeof one);
            return MOK;
        }
        case kPropSmallMcu:
            return word(c->blocksPerMcu < 8);
        // Both ids ask the decoder for the same reference; one returns its size and the other the
        // table's address. The table itself is not copied, so the caller's buffer only has to hold
        // a pointer.
        case MCODEC_PROP_INDEX_TABLE:
        case MCODEC_PROP_INDEX_SIZE: {
            if (!c->decoder) return MERR_BAD_STATE;
            JpgIndexTableRef ref{};
            if (int32_t s = ojlJpgDecoderGetProp(c->decoder, JPG_DEC_PROP_INDEX, &ref, sizeof ref))
                return Convert(s);
            if (id == MCODEC_PROP_INDEX_SIZE) {
                if (size < int32_t(sizeof(int32_t))) return MERR_INVALID_PARAM;
                std::memcpy(value, &ref.size, sizeof ref.size);
            } else {
                if (size < int32_t(sizeof(void*))) return MERR_INVALID_PARAM;
                std::memcpy(value, &ref.table, sizeof ref.table);
            }
            return MOK;
        }
        case MCODEC_PROP_INDEX_BUILD:
            if (!c->decoder) return MERR_BAD_STATE;
            // Reading this property makes the decoder run through the whole scan to fill its
            // index, so it can take as long as a decode.
            return Convert(ojlJpgDecoderGetProp(c->decoder, JPG_DEC_PROP_BUILD_INDEX, value, size));
        case MCODEC_PROP_MCU_SIZE:
            return pair(c->mcuWidth, c->mcuHeight);
        default:
            return MERR_INVALID_PARAM;
    }
}

MStatus MDecoder_OJL2SetProp(MCodecComponent* component, uint32_t id, void* value, int32_t size) {
    if (!component || !value) return MERR_INVALID_PARAM;
    Component* c = Self(component);
    if (!c->decoder) return MERR_BAD_STATE;
    // A minimum that applies to every id, including those accepted or refused without looking at
    // the value.
    if (size < int32_t(sizeof(int32_t))) return MERR_INVALID_PARAM;
    switch (id) {
        case MCODEC_PROP_PROGRESS: {
            if (!SizeIs(size, sizeof(MCodecProgress))) return MERR_INVALID_PARAM;
            std::memcpy(&c->progress, value, sizeof c->progress);
            // The component keeps its own copy for reading back, and the decoder gets just the
            // callback and its user value.
            JpgProgress p{c->progress.callback, c->progress.user};
            return Convert(ojlJpgDecoderSetProp(c->decoder, JPG_DEC_PROP_PROGRESS, &p, sizeof p));
        }
        case MCODEC_PROP_CROP: {
            if (!SizeIs(size, sizeof(MIntRect))) return MERR_INVALID_PARAM;
            MIntRect r;
            std::memcpy(&r, value, sizeof r);
            // Clamped to the image; an empty rectangle is refused.
            r.left = std::max(0, r.left);
            r.top = std::max(0, r.top);
            r.right = std::min(c->width, r.right);
            r.bottom = std::min(c->height, r.bottom);
            if (r.right <= r.left || r.bottom <= r.top) return MERR_INVALID_PARAM;
            // The rectangle is stored in image coordinates, so it remains valid when a later
            // output size changes the factor.
            c->requested = r;
            return RealignRequested(c) ? MOK : MERR_NO_MEMORY;
        }
        case MCODEC_PROP_OUTPUT_SIZE: {
            if (!SizeIs(size, 2 * sizeof(int32_t))) return MERR_INVALID_PARAM;
            int32_t want[2];
            std::memcpy(want, value, sizeof want);
            const MIntRect& r = c->requested;
            int32_t chosen = 0;
            // Factors are tried from 1 upwards, so the least reduction wins when several fit. A
            // request of 0 to 1000 by 0 to 600 with a wanted size of 250 by 150 selects 4. A size
            // that matches no factor is refused, never approximated.
            for (int32_t f : {1, 2, 4, 8}) {
                if (CeilDiv(r.right, f) - r.left / f == want[0] &&
                    CeilDiv(r.bottom, f) - r.top / f == want[1]) {
                    chosen = f;
                    break;
                }
            }
            if (!chosen) return MERR_UNSUPPORTED;
            int32_t f = chosen;
            if (int32_t s = ojlJpgDecoderSetProp(c->decoder, JPG_DEC_PROP_SCALE, &f, 4))
                return Convert(s);
            // The factor is read back from the decoder, so the component's geometry uses the scale
            // really in force.
            ojlJpgDecoderGetProp(c->decoder, JPG_DEC_PROP_SCALE, &c->factor, 4);
            bool empty = r.right <= r.left || r.bottom <= r.top;
            // MCU alignment may enlarge the output beyond the size just matched. Callers need to
            // read the output size, plane sizes and pitches again after this call.
            if (!empty && !RealignRequested(c)) return MERR_NO_MEMORY;
            return MOK;
        }
        case kPropAccepted:
            return MOK;
        case MCODEC_PROP_LINE_DATA_KIND:
        case MCODEC_PROP_IMAGE_SIZE:
        case MCODEC_PROP_SOURCE_BITS:
        case kPropCapability1501:
            return MERR_UNSUPPORTED;
        case kPropStream:
            if (!SizeIs(size, sizeof(void*))) return MERR_INVALID_PARAM;
            return Convert(ojlJpgDecoderSetProp(c->decoder, JPG_DEC_PROP_STREAM, value, size));
        case MCODEC_PROP_INDEX_TABLE: {
            // Here `value` is the table itself and `size` its length, whereas reading the same
            // property returns a pointer to the table.
            JpgIndexTableRef ref{size, static_cast<JpgIndexTable*>(value)};
            return Convert(ojlJpgDecoderSetProp(c->decoder, JPG_DEC_PROP_INDEX, &ref, sizeof ref));
        }
        case MCODEC_PROP_INDEX_BUDGET:
            if (!SizeIs(size, sizeof(int32_t))) return MERR_INVALID_PARAM;
            return Convert(
                ojlJpgDecoderSetProp(c->decoder, JPG_DEC_PROP_INDEX_BUDGET, value, size));
        default:
            return MERR_INVALID_PARAM;
    }
}

MStatus MDecoder_OJL2Scanlines(MCodecComponent* component, uint8_t** planes, int32_t* pitches,
                               int32_t* firstLine, int32_t* lineCount) {
    if (!component || !planes || !pitches || !firstLine || !lineCount) return MERR_INVALID_PARAM;
    Component* c = Self(component);
    if (!c->decoder) return MERR_BAD_STATE;
    // The planes must be as wide as the pitches the component reports.
    int planeCount = c->rgb || c->components == 1 ? 1 : 3;
    // Only the planes in use are checked, which is one for RGB and one-component images. Decoding
    // into a smaller pitch would let whole MCUs run over the row's end.
    for (int i = 0; i < planeCount; ++i) {
        int32_t need = i ? c->lines.chromaPitch[i - 1] : c->lines.lumaPitch;
        if (!planes[i] || pitches[i] < need) return MERR_INVALID_PARAM;
    }
    *firstLine = c->alignedImage.top;
    *lineCount = c->outHeight;
    // With a single plane the other two entries repeat the first, so callers need not supply them
    // and the decoding code can read all three.
    uint8_t* p[3] = {planes[0], planeCount == 3 ? planes[1] : planes[0],
                     planeCount == 3 ? planes[2] : planes[0]};
    int32_t q[3] = {pitches[0], planeCount == 3 ? pitches[1] : pitches[0],
                    planeCount == 3 ? pitches[2] : pitches[0]};
    MStatus status = c->rgb ? DecodeRgb(c, p, q) : DecodeCrop(c, p, q);
    // The edge copies work on separate planes with one byte per sample, so packed RGB output is
    // left out, as are planes from a failed decode.
    if (status == MOK && !c->rgb) FillEdges(c, p, q, *lineCount);
    return status;
}
