// The lossless editor object: a decoder on the input, an encoder made from
// it on the output, the transform code and crop that shape the output, and
// the properties passed through to either side.
#include <cstring>

#include "jpeg/edit/editor_context.h"
#include "jpeg/encode/enc_context.h"

namespace lupex::jpeg {
namespace {

// Encoder colour type of each output colour type (decoder numbering).
constexpr int32_t kEncoderType[5] = {JPG_ENC_YUV420, JPG_ENC_YUV422, JPG_ENC_YUV440, JPG_ENC_YUV444,
                                     JPG_ENC_GREY};

inline MStatus FromDecoder(int32_t code) {
    return MdUtilsDecodeConvertResult(code);
}
inline MStatus FromEncoder(int32_t code) {
    return MdUtilsEncodeConvertResult(code);
}

// Properties are passed as untyped memory, so an exact size match is the one check that the caller
// means the same type.
template <class T>
bool SizeIs(int32_t size) {
    return size == int32_t(sizeof(T));
}

// The status is dropped and v starts at 0, so a property the decoder does not fill in reads as 0.
// ReadInput relies on its range checks to refuse a zero MCU size, chroma factor or component
// count.
int32_t DecoderWord(JpgDecContext* d, uint32_t id) {
    int32_t v = 0;
    ojlJpgDecoderGetProp(d, id, &v, 4);
    return v;
}

void DecoderPair(JpgDecContext* d, uint32_t id, int32_t v[2]) {
    v[0] = v[1] = 0;
    ojlJpgDecoderGetProp(d, id, v, 8);
}

// The input's frame: colour type, size and the block structure of its MCU
// (luma at the largest factors, both chroma components alike).
MStatus ReadInput(EditorInput& in) {
    JpgDecContext* d = in.decoder;
    int32_t type = DecoderWord(d, JPG_DEC_PROP_COLOR_TYPE);
    // RGB-coded frames would be written as YCbCr.
    if (DecoderWord(d, JPG_DEC_PROP_RGB) || type < JPG_COLOR_420 || type > JPG_COLOR_OTHER)
        return MERR_UNSUPPORTED;
    int32_t factors[2], size[2], mcu[2], count[2];
    DecoderPair(d, JPG_DEC_PROP_CHROMA_FACTORS, factors);
    // Other samplings are narrowed to two: factors {2, 1} are handled as 2x1 from here on, {2, 4}
    // keeps JPG_COLOR_OTHER, and the rest are refused.
    if (type == JPG_COLOR_OTHER) {
        if (factors[0] == 2 && factors[1] == 1)
            type = JPG_COLOR_H2V1;
        else if (!(factors[0] == 2 && factors[1] == 4))
            return MERR_UNSUPPORTED;
    }
    DecoderPair(d, JPG_DEC_PROP_SIZE, size);
    DecoderPair(d, JPG_DEC_PROP_MCU_SIZE, mcu);
    DecoderPair(d, JPG_DEC_PROP_MCU_COUNT, count);
    int32_t components = DecoderWord(d, JPG_DEC_PROP_COMPONENTS);
    int32_t blocks = DecoderWord(d, JPG_DEC_PROP_MCU_BLOCKS);
    // Factors below 1 have to be refused before the grid divisions below, and MCU sides below 8
    // would give luma no blocks.
    if (mcu[0] < 8 || mcu[1] < 8 || factors[0] < 1 || factors[1] < 1 ||
        (components != 1 && components != 3))
        return MERR_UNSUPPORTED;
    in.colorType = type;
    in.width = size[0];
    in.height = size[1];
    in.mcusPerRow = count[0];
    in.mcuRows = count[1];
    McuLayout& l = in.layout;
    l.components = components;
    l.width = mcu[0];
    l.height = mcu[1];
    int32_t first = 0;
    for (int32_t k = 0; k < components; ++k) {
        BlockGrid& g = l.grid[k];
        // For a 16 x 16 MCU with chroma factors {2, 2}, luma gets 2 x 2 blocks from block 0, the
        // chroma grids are 1 x 1 at blocks 4 and 5, and the total is 6.
        g.across = k == 0 ? mcu[0] / 8 : mcu[0] / 8 / factors[0];
        g.down = k == 0 ? mcu[1] / 8 : mcu[1] / 8 / factors[1];
        g.first = first;
        first += g.across * g.down;
    }
    l.blocks = first;
    // The grids rest on luma having the largest factors and both chroma components being alike. A
    // different block count from the decoder shows a frame laid out otherwise, whose blocks the
    // grids would misplace.
    if (blocks != first) return MERR_UNSUPPORTED;
    in.crop = MIntRect{0, 0, in.width, in.height};
    return MOK;
}

// The encoder's MCU as it will write it.
McuLayout EncoderLayout(const JpgEncContext* enc) {
    // Read from the encoder's components rather than from a colour type, so it has to be taken
    // again after a sampling change, as SetCode does.
    McuLayout l{};
    l.components = enc->componentCount;
    int32_t first = 0;
    for (int32_t k = 0; k < l.components; ++k) {
        l.grid[k] = BlockGrid{enc->comp[k]->h, enc->comp[k]->v, first};
        first += enc->comp[k]->h * enc->comp[k]->v;
    }
    l.blocks = first;
    l.width = McuWidth(enc);
    l.height = McuHeight(enc);
    return l;
}

// True when the output's MCU is the input's turned by the code, so that
// blocks move between them unchanged but for the code's rule.
bool BlocksMove(const McuLayout& in, const McuLayout& out, int32_t code) {
    // For code 3, an input MCU of 16 x 8 needs an output MCU of 8 x 16, and a luma grid of 2 x 1
    // needs one of 1 x 2. Equal first values keep the components in the same block order on both
    // sides.
    bool swap = SwapsAxes(code);
    if (in.components != out.components || in.blocks != out.blocks) return false;
    if ((swap ? in.height : in.width) != out.width || (swap ? in.width : in.height) != out.height)
        return false;
    for (int32_t k = 0; k < in.components; ++k) {
        const BlockGrid& a = in.grid[k];
        const BlockGrid& b = out.grid[k];
        if ((swap ? a.down : a.across) != b.across || (swap ? a.across : a.down) != b.down ||
            a.first != b.first)
            return false;
    }
    return true;
}

// Needs the colour type, size and layout that ReadInput stored. When a step fails after the
// encoder exists, the encoder stays in out.encoder and jpgSHEditorCreate destroys it.
MStatus OpenEncoder(jpgSHEditor* e, const jpgSHEditorCreateParam& p) {
    EditorInput& in = e->in;
    EditorOutput& out = e->out;
    int32_t st;
    if (in.colorType == JPG_COLOR_OTHER) {
        // Chroma factors {2, 4}: a 2x1 encoder of its own, for samples only.
        JpgEncCreateParam c{};
        c.stream = p.outputStream;
        c.width = in.width;
        c.height = in.height;
        c.writeBufferSize = p.initialWriteSize;
        c.colorType = JPG_ENC_YUV422;
        c.samplingMode = JPG_ENC_SAMPLING_422;
        st = ojlJpgEncoderCreate(&out.encoder, &c);
    } else {
        // The input's quantisation tables, the standard Huffman tables.
        st = CreateEncoderFromDecoder(&out.encoder, in.decoder, p.outputStream,
                                      JPG_HUFFMAN_STANDARD, kEncoderType[in.colorType]);
    }
    if (st != JPG_OK) return FromEncoder(st);
    int32_t rounding = 1;
    st = ojlJpgEncoderSetProp(out.encoder, JPG_ENC_PROP_FDCT_MODE, &rounding, 4);
    // A size of zero or less leaves the encoder's own buffer size in force.
    if (st == JPG_OK && p.writeBufferSize > 0) {
        int32_t size = p.writeBufferSize;
        st = ojlJpgEncoderSetProp(out.encoder, JPG_ENC_PROP_BUFFER_SIZE, &size, 4);
    }
    if (st != JPG_OK) return FromEncoder(st);
    out.colorType = in.colorType;
    out.samplingMode = in.colorType;
    out.layout = EncoderLayout(out.encoder);
    // Code 0 agrees with the zeroed e->code of a new editor. For a {2, 4} input the 2x1 encoder's
    // layout differs, so blocksMove is false.
    out.blocksMove = BlocksMove(in.layout, out.layout, 0);
    return UpdateOutputSize(e);
}

// A transform code: the output's sampling (2x1 and 1x2 exchanged by the
// codes that swap axes), its quantisation tables (the decoder's, transposed
// for those codes) and its size.
MStatus SetCode(jpgSHEditor* e, int32_t code) {
    if (code < 0 || code >= kTransformCodes) return MERR_INVALID_PARAM;
    McuRect region;
    // Tested against the current crop before anything is changed, so a refused code leaves editor
    // and encoder as they were. Only the yes or no matters here; region is not used further.
    if (!CropMcusFor(e, code, e->in.crop, &region)) return MERR_UNSUPPORTED;
    EditorOutput& out = e->out;
    // Starting from the input's type rather than the output's last one makes the result
    // independent of earlier codes. The sum of the two constants less one of them gives the other.
    int32_t type = e->in.colorType;
    if ((type == JPG_COLOR_H2V1 || type == JPG_COLOR_H1V2) && SwapsAxes(code))
        type = JPG_COLOR_H2V1 + JPG_COLOR_H1V2 - type;
    if (type != out.colorType) {
        if (MStatus st = FromEncoder(SetPlanarSampling(out.encoder, type))) return st;
        out.colorType = type;
    }
    int32_t turned = SwapsAxes(code);
    // Going from code 0 to 3 transposes the tables, 3 to 5 leaves them alone, and 5 to 1
    // transposes them back.
    if (turned != out.tablesTurned) {
        // A transposition undoes itself: the tables are the decoder's again
        // whenever the parity says so, whatever codes came before.
        int32_t angle = 90;
        if (MStatus st =
                FromEncoder(ojlJpgEncoderSetProp(out.encoder, JPG_ENC_PROP_ROTATE_DQT, &angle, 4)))
            return st;
        // Recorded only once the encoder has accepted the change, so the flag keeps matching the
        // tables if the call fails.
        out.tablesTurned = turned;
    }
    e->code = code;
    out.layout = EncoderLayout(out.encoder);
    out.blocksMove = BlocksMove(e->in.layout, out.layout, code);
    return UpdateOutputSize(e);
}

MStatus SetCrop(jpgSHEditor* e, const MIntRect& crop) {
    McuRect region;
    // The crop may reach beyond the image but has to overlap it: on an input 100 wide, left = -10
    // with right = 50 passes this test, while left = 100 does not. It is stored as given, not
    // trimmed.
    if (crop.right <= crop.left || crop.bottom <= crop.top || crop.right <= 0 || crop.bottom <= 0 ||
        crop.left >= e->in.width || crop.top >= e->in.height)
        return MERR_INVALID_PARAM;
    if (!CropMcusFor(e, e->code, crop, &region)) return MERR_UNSUPPORTED;
    e->in.crop = crop;
    return UpdateOutputSize(e);
}

// The encoder is left to the callers, which destroy it first. The decoder can be null when
// creation failed early.
void Release(jpgSHEditor* e) {
    if (e->in.decoder) ojlJpgDecoderDestroy(e->in.decoder);
    MMemFree(nullptr, e);
}

}  // namespace
}  // namespace lupex::jpeg

using namespace lupex::jpeg;

MStatus jpgSHEditorCreate(jpgSHEditor** out, const jpgSHEditorCreateParam* param) {
    if (!out) return MERR_INVALID_PARAM;
    *out = nullptr;
    if (!param || !param->inputStream || !param->outputStream) return MERR_INVALID_PARAM;
    auto* e = static_cast<jpgSHEditor*>(MMemAlloc(nullptr, int32_t(sizeof(jpgSHEditor))));
    if (!e) return MERR_NO_MEMORY;
    // The zeroed memory lets the failure path below tell by null pointers whether the decoder and
    // the encoder were made.
    std::memset(e, 0, sizeof *e);
    e->output = &e->out;
    e->input = &e->in;

    JpgDecCreateParam d{};
    d.stream = param->inputStream;
    d.indexInterval = param->indexInterval;
    d.readBufferSize = param->readBufferSize;
    MStatus st = FromDecoder(ojlJpgDecoderCreate(&e->in.decoder, &d));
    // Each step runs only if those before it succeeded: ReadInput queries the decoder, and
    // OpenEncoder builds on what ReadInput stored.
    if (st == MOK) st = ReadInput(e->in);
    if (st == MOK) {
        int32_t one = 1;
        st = FromDecoder(ojlJpgDecoderSetProp(e->in.decoder, JPG_DEC_PROP_SCALE, &one, 4));
    }
    if (st == MOK) st = OpenEncoder(e, *param);
    if (st != MOK) {
        if (e->out.encoder) ojlJpgEncoderDestroy(e->out.encoder);
        Release(e);
        return st;
    }
    *out = e;
    return MOK;
}

MStatus jpgSHEditorDestroy(jpgSHEditor* e) {
    if (!e) return MERR_INVALID_PARAM;
    // The encoder's status is kept while everything else is freed regardless, so the editor is
    // gone even when an error is returned.
    MStatus st = e->out.encoder ? FromEncoder(ojlJpgEncoderDestroy(e->out.encoder)) : MOK;
    Release(e);
    return st;
}

MStatus jpgSHEditorSetProp(jpgSHEditor* e, uint32_t id, void* value, int32_t size) {
    if (!e || !value) return MERR_INVALID_PARAM;
    EditorOutput& out = e->out;
    // Sizes under 4 are not read. The cases that use word insist on a size of exactly 4, so the 0
    // put here is never taken as a value.
    int32_t word = size >= 4 ? *static_cast<const int32_t*>(value) : 0;
    // The properties in this first switch are handled before the test of out.started, so they can
    // still be set once output has begun.
    switch (id) {
        case JPG_SH_PROP_INDEX:
            if (!SizeIs<JpgIndexTableRef>(size)) return MERR_INVALID_PARAM;
            return FromDecoder(
                ojlJpgDecoderSetProp(e->in.decoder, JPG_DEC_PROP_INDEX, value, size));
        case JPG_SH_PROP_OUTPUT_INDEX:
            // The encoder writes its own index; none can be handed to it.
            return MERR_UNSUPPORTED;
        case JPG_SH_PROP_INPUT_STREAM:
            if (!SizeIs<void*>(size)) return MERR_INVALID_PARAM;
            return FromDecoder(
                ojlJpgDecoderSetProp(e->in.decoder, JPG_DEC_PROP_STREAM, value, size));
        case JPG_SH_PROP_KEPT_QUALITY:
            if (size != 4) return MERR_INVALID_PARAM;
            out.quality = word;
            return MOK;
        case JPG_SH_PROP_SAMPLING:
            if (size != 4) return MERR_INVALID_PARAM;
            out.samplingMode = word;
            return MOK;
        default:
            break;
    }
    // The rest shapes the output: fixed once a band is written.
    bool geometry = id == JPG_SH_PROP_STRIP || id == JPG_SH_PROP_HEADER_BYTES ||
                    id == JPG_SH_PROP_OUTPUT_SIZE || id == JPG_SH_PROP_TRANSFORM ||
                    id == JPG_SH_PROP_CROP;
    if (!geometry) return MERR_INVALID_PARAM;
    if (out.started) return MERR_INVALID_PARAM;
    switch (id) {
        case JPG_SH_PROP_STRIP: {
            if (size != 4) return MERR_INVALID_PARAM;
            // The restart property is set to 0 before the attacher is handed over; the status
            // returned is that of the attacher call.
            int32_t off = 0;
            ojlJpgEncoderSetProp(out.encoder, JPG_ENC_PROP_RESTART, &off, 4);
            return FromEncoder(ojlJpgEncoderSetProp(out.encoder, JPG_ENC_PROP_ATTACHER, &word, 4));
        }
        case JPG_SH_PROP_HEADER_BYTES:
            if (size < 0) return MERR_INVALID_PARAM;
            return FromEncoder(
                ojlJpgEncoderSetProp(out.encoder, JPG_ENC_PROP_HEADER_BYTES, value, size));
        case JPG_SH_PROP_OUTPUT_SIZE: {
            if (size != 8) return MERR_INVALID_PARAM;
            int32_t wh[2];
            std::memcpy(wh, value, 8);
            if (wh[0] < 1 || wh[1] < 1) return MERR_INVALID_PARAM;
            // The requested size is kept as a cap, apart from the width and height that
            // JPG_SH_PROP_OUTPUT_SIZE reads back. UpdateOutputSize runs here just as it does after
            // a change of code or crop.
            out.capWidth = wh[0];
            out.capHeight = wh[1];
            return UpdateOutputSize(e);
        }
        case JPG_SH_PROP_TRANSFORM:
            if (size != 4) return MERR_INVALID_PARAM;
            return SetCode(e, word);
        default: {  // JPG_SH_PROP_CROP
            if (!SizeIs<MIntRect>(size)) return MERR_INVALID_PARAM;
            MIntRect crop;
            std::memcpy(&crop, value, sizeof crop);
            return SetCrop(e, crop);
        }
    }
}

MStatus jpgSHEditorGetProp(jpgSHEditor* e, uint32_t id, void* value, int32_t size) {
    if (!e || !value) return MERR_INVALID_PARAM;
    JpgDecContext* d = e->in.decoder;
    JpgEncContext* enc = e->out.encoder;
    // Both helpers demand the exact size and copy bytewise, so value need not be aligned for
    // int32_t.
    auto pair = [&](int32_t a, int32_t b) -> MStatus {
        if (size != 8) return MERR_INVALID_PARAM;
        int32_t v[2] = {a, b};
        std::memcpy(value, v, 8);
        return MOK;
    };
    auto word = [&](int32_t a) -> MStatus {
        if (size != 4) return MERR_INVALID_PARAM;
        std::memcpy(value, &a, 4);
        return MOK;
    };
    switch (id) {
        case JPG_SH_PROP_INPUT_SIZE:
            return pair(e->in.width, e->in.height);
        case JPG_SH_PROP_MCU_SIZE:
            return pair(e->in.layout.width, e->in.layout.height);
        case JPG_SH_PROP_COLOR_TYPE:
            return word(e->in.colorType);
        case JPG_SH_PROP_OUTPUT_SIZE:
            return pair(e->out.width, e->out.height);
        case JPG_SH_PROP_QUALITY: {
            if (size != 4) return MERR_INVALID_PARAM;
            return FromEncoder(ojlJpgEncoderGetProp(enc, JPG_ENC_PROP_QUALITY, value, 4));
        }
        case JPG_SH_PROP_INDEX:
        case JPG_SH_PROP_INDEX_SIZE: {
            bool pointer = id == JPG_SH_PROP_INDEX;
            // For the table, the caller receives the address held in ref, not a copy of the table.
            // Its size may exceed that of a pointer, but only the pointer's bytes are written.
            if (pointer ? size < int32_t(sizeof(void*)) : size != 4) return MERR_INVALID_PARAM;
            JpgIndexTableRef ref{};
            MStatus st = FromDecoder(ojlJpgDecoderGetProp(d, JPG_DEC_PROP_INDEX, &ref, sizeof ref));
            if (st != MOK) return st;
            if (pointer)
                std::memcpy(value, &ref.table, sizeof ref.table);
            else
                std::memcpy(value, &ref.size, 4);
            return MOK;
        }
        case JPG_SH_PROP_OUTPUT_INDEX:
        case JPG_SH_PROP_OUTPUT_INDEX_SIZE: {
            if (id == JPG_SH_PROP_OUTPUT_INDEX_SIZE && size != 4) return MERR_INVALID_PARAM;
            JpgIndexTableRef ref{};
            MStatus st =
                FromEncoder(ojlJpgEncoderGetProp(enc, JPG_ENC_PROP_INDEX, &ref, sizeof ref));
            if (st != MOK) return st;
            if (id == JPG_SH_PROP_OUTPUT_INDEX_SIZE) {
                std::memcpy(value, &ref.size, 4);
                return MOK;
            }
            // The caller can ask for JPG_SH_PROP_OUTPUT_INDEX_SIZE first: if that gives 1200, a
            // buffer of 1199 bytes is refused and a larger one gets exactly 1200. Unlike
            // JPG_SH_PROP_INDEX, this copies the table itself.
            if (size < ref.size) return MERR_INVALID_PARAM;
            std::memcpy(value, ref.table, size_t(ref.size));
            return MOK;
        }
        case JPG_SH_PROP_BUILD_INDEX:
            // Value and size go to the decoder as they come, and its converted status is the
            // answer.
            return FromDecoder(ojlJpgDecoderGetProp(d, JPG_DEC_PROP_BUILD_INDEX, value, size));
        default:
            return MERR_INVALID_PARAM;
    }
}

MStatus jpgSHEditorRotate(jpgSHEditor*, int32_t) {
    return MOK;
}

MStatus jpgSHEditorCrop(jpgSHEditor*, const MIntRect*) {
    return MOK;
}

MStatus jpgSHEditorGetReadDataInfo(jpgSHEditor*, MIntRect*, jpgSHEditorData*) {
    return MOK;
}
