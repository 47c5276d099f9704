// Fuzz target of the image decoder object: a JPEG (input starting with a
// start-of-image marker) or a bitmap built from the input, decoded with a
// geometry the input's last bytes choose (output size and colour id,
// region, rotation, mirroring, resize mode, band height, strips), into
// caller planes of exactly the band's size. Only the decoder's statuses, no
// out-of-bounds access, nothing leaked.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/image_codec.h"
#include "jpeg/decoder_component.h"

namespace {

// MERR_NO_COMPONENT is left out of this list on purpose of the callers: the JPEG path below tests
// for it itself before it calls Check, while the bitmap path treats it as a failure.
bool Allowed(MStatus s) {
    return s == MOK || s == MERR_FAILED || s == MERR_INVALID_PARAM || s == MERR_UNSUPPORTED ||
           s == MERR_NO_MEMORY || s == MERR_BAD_STATE || s == MERR_BAD_HEADER ||
           s == MERR_SHORT_READ;
}

// Ends the process on a status outside the list, which the fuzzer records as a crash. A listed
// error passes, so a caller goes on after a refused call unless it tests the status itself.
void Check(MStatus s) {
    if (!Allowed(s)) abort();
}

// The lambda runs once, on the first call, and the manager then serves all later inputs of the
// process. Only the JPEG decoder is registered in it.
OMCM_CMgr* Manager() {
    static OMCM_CMgr* manager = [] {
        OMCM_CMgr* m = nullptr;
        OMCM_Create(nullptr, &m);
        OMCM_RegisterEx(m, MD_COMPONENT_ID_JPEG_DECODER, MD_COMPONENT_ROLE_DECODER,
                        MD_CODEC_TYPE_JPEG, OMCM_PRIORITY_DEFAULT, MDecoder_OJL2Create);
        return m;
    }();
    return manager;
}

// Next picks from this table by position, so inserting or reordering entries changes what a saved
// input decodes to. The draws take the count from sizeof and follow the table's length by
// themselves.
const uint32_t kIds[] = {MD_COLOR_NV21,   MD_COLOR_NV12,  MD_COLOR_I420,  MD_COLOR_I420_FULL,
                         MD_COLOR_I422,   MD_COLOR_RGB24, MD_COLOR_BGR24, MD_COLOR_RGB565,
                         MD_COLOR_ARGB32, MD_COLOR_GRAY8, MD_COLOR_YUYV,  MD_COLOR_I444};

// The input's last bytes, read from its end.
class Tail {
  public:
    Tail(const uint8_t* data, size_t size) : data_(data), left_(size) {}
    // Takes one byte from the end per call and reduces it modulo n: a last byte of 5 with n = 4
    // gives 1. With no bytes left, or with n = 0, it gives 0 and consumes nothing, so short inputs
    // still yield a full geometry and no division by zero can occur.
    uint32_t Next(uint32_t n) {
        if (!left_ || !n) return 0;
        return data_[--left_] % n;
    }

  private:
    const uint8_t* data_;
    size_t left_;
};

// Caller planes of exactly one rectangle of an id (chroma from its edges
// rounded outwards; a semi-planar chroma plane once).
struct Planes {
    // The vectors have the size of the band's data, so under an address sanitizer a write past a
    // plane's end shows at once. The pointers below lead into them.
    std::vector<uint8_t> storage[3];
    // Entries stay null, and their pitches 0, for planes the format does not have.
    uint8_t* planes[3] = {};
    int32_t pitches[3] = {};
    bool Make(uint32_t id, const MIntRect& r) {
        uint32_t h = 1, v = 1, bits = 8, n = 1, inter = 1;
        if (MdUtilsFormatColorIDEx(id, &h, &v, &bits, &n, &inter) != MOK) return false;
        // The rectangle is given in output coordinates, not from the band's own origin, because
        // the chroma columns and rows it touches depend on whether its edges are even or odd.
        const int32_t w = r.right - r.left, rows = r.bottom - r.top;
        // Packed 4:2:2 rows hold whole pixel pairs.
        const bool pairs = (id >> 28) == 5 && n == 1 && bits == 16;
        // For packed pairs a width of 5 takes 3 pairs, 12 bytes. Other formats round their bits up
        // to whole bytes: 5 pixels of 24 bits take 15.
        pitches[0] = pairs ? (w + 1) / 2 * 4 : int32_t((int64_t(w) * bits + 7) / 8);
        storage[0].resize(size_t(pitches[0]) * rows);
        planes[0] = storage[0].data();
        if (n != 3) return true;
        // First and last chroma columns touched, not width / h: left 3 and right 8 with h = 2 give
        // (8 + 1) / 2 - 3 / 2 = 4 - 1 = 3 columns, where half the width of 5 rounded down would
        // give 2.
        const int32_t cols = int32_t((r.right + h - 1) / h - r.left / h);
        const int32_t crows = int32_t((r.bottom + v - 1) / v - r.top / v);
        const int32_t pitch = cols * int32_t(inter);
        if (inter == 2) {
            // The extra byte keeps the pointer at offset 1 valid even if the band had no chroma
            // bytes.
            storage[1].resize(size_t(pitch) * crows + 1);
            // Both chroma pointers lead into one buffer, a byte apart. For this id the V pointer,
            // planes[2], comes first; otherwise the U pointer does.
            const bool nv21 = (id & 0xFF) == 0x02;
            planes[nv21 ? 2 : 1] = storage[1].data();
            planes[nv21 ? 1 : 2] = storage[1].data() + 1;
            pitches[1] = pitches[2] = pitch;
        } else {
            for (int k = 1; k < 3; ++k) {
                storage[k].resize(size_t(pitch) * crows);
                planes[k] = storage[k].data();
                pitches[k] = pitch;
            }
        }
        return true;
    }
};

void Decode(MIDec* d, Tail& t) {
    const uint32_t outId = kIds[t.Next(sizeof kIds / sizeof *kIds)];
    // Sides run from 1 to 96, so a zero output size is not tried here.
    MdSize out = {int32_t(1 + t.Next(96)), int32_t(1 + t.Next(96))};
    Check(MIDec_SetProp(d, MCODEC_PROP_OUTPUT_SIZE, &out, sizeof out));
    uint32_t id = outId;
    Check(MIDec_SetProp(d, MCODEC_PROP_PIXEL_FORMAT, &id, 4));
    int32_t rotation = int32_t(90 * t.Next(4)), mirror = int32_t(t.Next(3));
    const int32_t modes[] = {1, 2, 8};
    int32_t mode = modes[t.Next(3)];
    Check(MIDec_SetProp(d, MCODEC_PROP_ROTATION, &rotation, 4));
    Check(MIDec_SetProp(d, MCODEC_PROP_MIRROR, &mirror, 4));
    Check(MIDec_SetProp(d, MCODEC_PROP_RESIZE_MODE, &mode, 4));
    // Read back after the rotation is set, since a quarter turn swaps the sides: 40 x 90 becomes
    // 90 x 40. The region has to be drawn from the turned size.
    MdSize size = {};
    Check(MIDec_GetProp(d, MCODEC_PROP_OUTPUT_SIZE, &size, sizeof size));
    // Left can land beyond right: with a width of 10, left 9 and right 10 - 3 = 7 are possible, so
    // reversed and empty regions reach the property too. A braced list is evaluated from left to
    // right, which fixes the byte each edge takes.
    MIntRect region = {int32_t(t.Next(uint32_t(size.width))),
                       int32_t(t.Next(uint32_t(size.height))), size.width - int32_t(t.Next(4)),
                       size.height - int32_t(t.Next(4))};
    if (t.Next(2)) Check(MIDec_SetProp(d, MCODEC_PROP_REGION, &region, sizeof region));
    // The region in force, whether the one above was set, refused or not tried. The caller planes
    // must match what the decoder will deliver.
    Check(MIDec_GetProp(d, MCODEC_PROP_REGION, &region, sizeof region));
    const int32_t band = int32_t(1 + t.Next(40));
    const int32_t rows = region.bottom - region.top;
    for (int32_t y = 0; y < rows; y += band) {
        // The last band is shortened to the rows left: 50 rows in bands of 40 go as 40 and 10.
        int32_t first = y, count = rows - y < band ? rows - y : band;
        Planes p;
        if (!p.Make(outId, {region.left, region.top + y, region.right, region.top + y + count}))
            return;
        const MStatus s = MIDec_Scanlines(d, p.planes, p.pitches, &first, &count);
        Check(s);
        // Later bands are not asked for after a failure, even an allowed one.
        if (s != MOK) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The cap of 1 MiB also keeps the conversions of size to int32_t below exact.
    if (size > (1u << 20)) return 0;
    // The choices come from the end, so the header at the front can stay intact while the geometry
    // varies. The same bytes still count as image data.
    Tail t(data, size);
    // Gives memcpy a valid source when the input is empty, as data may then be null and memcpy
    // wants valid pointers even for a length of 0.
    static uint8_t empty;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(data), int32_t(size));
        if (!s) return 0;
        MdImgFileInfo info = {};
        MIDec* d = nullptr;
        // The header's size is checked before a decoder is made, to bound time and memory at
        // 4194304 pixels. The product is taken in 64 bits, as 65535 x 65535 does not fit in 32.
        if (MdGetImgFileInfo(Manager(), s, &info) == MOK &&
            int64_t(info.width) * info.height <= (int64_t(1) << 22)) {
            const MStatus created = MIDec_Create(Manager(), s, 0, &d);
            // A JPEG header for which no component is found is an accepted outcome here, though
            // Allowed does not list it.
            if (created != MOK && created != MERR_NO_COMPONENT) Check(created);
            if (d) Decode(d, t);
            MIDec_Destroy(d);
        }
        MStreamClose(s);
        return 0;
    }
    // A bitmap of a chosen id and size holding the input's bytes, whole or
    // in strips.
    MdBitmap b = {};
    b.colorId = kIds[t.Next(sizeof kIds / sizeof *kIds)];
    b.width = int32_t(1 + t.Next(64));
    b.height = int32_t(1 + t.Next(64));
    const int32_t strips = int32_t(1 + t.Next(4));
    if (MdBitmapAlloc(&b) != MOK) return 0;
    uint32_t h = 1, v = 1, bits = 8, n = 1;
    MdUtilsFormatColorID(b.colorId, &h, &v, &bits, &n);
    const size_t bytes = size_t(b.pitch[0]) * b.height;
    std::memcpy(b.plane[0], size ? data : &empty, size < bytes ? size : 0);
    MIDec* d = nullptr;
    // The format tells the callee that the stream pointer is really a bitmap. b therefore has to
    // outlive the decoder.
    Check(MIDec_Create(Manager(), reinterpret_cast<MStream*>(&b), MD_FILE_FORMAT_MBITMAP, &d));
    // Declared outside the block below so that the list lives until after the decoder is
    // destroyed.
    std::vector<MdBitmap> list;
    if (d && strips > 1) {
        // Strips over the same bitmap's rows (each of the strip height).
        const int32_t rows = b.height / strips;
        for (int32_t i = 0; i < strips && rows > 0; ++i) {
            MdBitmap s = b;
            // The last strip takes the remainder: 10 rows in 4 strips give 2, 2, 2 and 4.
            s.height = i == strips - 1 ? b.height - rows * i : rows;
            s.plane[0] = b.plane[0] + size_t(rows) * i * b.pitch[0];
            for (int k = 1; k < 3; ++k)
                if (b.plane[k])
                    s.plane[k] = b.plane[k] + size_t(rows / int32_t(v)) * i * b.pitch[k];
            // The copies share b's pixel memory and own nothing, so b alone is freed.
            list.push_back(s);
        }
        if (!list.empty())
            Check(MIDec_SetProp(d, MCODEC_PROP_STRIP_LIST, list.data(),
                                int32_t(list.size() * sizeof(MdBitmap))));
    }
    if (d) Decode(d, t);
    // Destroyed before the bitmap is freed, since the decoder was made over its memory.
    MIDec_Destroy(d);
    MdBitmapFree(&b);
    return 0;
}
