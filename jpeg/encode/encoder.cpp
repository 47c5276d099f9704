// The encoder object: creation from a record, a decoder or another encoder,
// the component structure, plane binding, line-wise and MCU-wise encoding,
// properties and destruction.
#include <cstring>

#include "jpeg/encode/enc_bitwriter.h"
#include "jpeg/encode/enc_context.h"
#include "jpeg/encode/enc_tables.h"
#include "platform/internal.h"

namespace lupex::jpeg {
namespace {

// Sampling factors of luma and chroma for sampling modes 0..4.
struct SamplingLayout {
    // Counts of 8 x 8 blocks per MCU across and down; both chroma components share one pair.
    int32_t lumaH, lumaV, chromaH, chromaV;
};
// Indexed by sampling mode. Mode 0 gives 2 x 2 luma blocks and one block for each chroma
// component, 6 in all; mode 4 is grey and has no chroma blocks.
constexpr SamplingLayout kSamplingLayouts[5] = {
    {2, 2, 1, 1}, {2, 1, 1, 1}, {1, 2, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 0}};

// What an encoder is made from besides its creation record.
struct EncoderSource {
    // Set together with decoderInfo. Decoder and encoder are alternatives, and both stay null for
    // a plain creation.
    JpgDecContext* decoder = nullptr;
    // Read only while the encoder is being created; the encoder keeps the decoder pointer but not
    // this description, so the description may live on the caller's stack.
    const DecoderSource* decoderInfo = nullptr;
    JpgEncContext* encoder = nullptr;
    int32_t huffmanMode = JPG_HUFFMAN_STANDARD;
};

// True for YUV layouts whose subsampling is given by how the caller's samples are laid out. The
// four types from YUYV to VYUY are excepted, since their 4:2:2 lines can also be coded as 4:2:0.
bool FixedSampling(int32_t colorType) {
    return jpg_layer_tbl[colorType] == kLayoutYuv &&
           !(colorType >= JPG_ENC_YUYV && colorType <= JPG_ENC_VYUY);
}

// Needs layoutClass and fdctMode already set, because the RGB converter and the transforms are
// chosen from them. The fetch table is indexed by layout class, and dataLayer has the same
// function in every slot.
void InstallOps(JpgEncContext* e) {
    JpgEncOps& o = e->ops;
    o.writeHeader = JpgEncWriteHeader;
    o.image = JpgEncImage;
    o.fetch[kLayoutSource] = JpgEncStreamMCU;
    o.fetch[kLayoutCoefficients] = JpgEncCoefMCU;
    o.fetch[kLayoutYuv] = JpgEncYCbCrMCU;
    o.fetch[kLayoutRgb] = JpgEncRGBMCU;
    o.ycbcrLastMcu = JpgEncYCbCrLastMCU;
    o.fdctq = SelectForwardDct(e->fdctMode);
    o.fdctPair = SelectForwardDctPair(e->fdctMode);
    o.encBlock = SelectEncodeBlock();
    o.rgb2ycbcr = e->layoutClass == kLayoutRgb ? JpgEncRGB2YCbCr : nullptr;
    InstallInverseDcts(o.dqidct);
    o.streamLayer = JpgEncStreamLayer;
    for (EncLayerFn& layer : o.dataLayer) layer = JpgEncDataLayer;
    o.idxUpdate = JpgEncIdxUpdate;
}

// Also runs when creation fails partway, so it may meet an encoder with only some of its buffers.
// The allocator is copied to the stack first because the context that holds it is itself released
// before the allocator is closed.
void ReleaseAll(JpgEncContext* e) {
    Allocator a = e->allocator;
    a.Release(e->mcuBuffer);
    a.Release(e->compBlock);
    CloseWriter(a, e->writer);
    ReleaseIndex(e);
    a.Release(e->work);
    a.Release(e->quant);
    a.Release(e->dcTables);
    a.Release(e->acTables);
    a.Release(e->trailer);
    a.Release(e->appended);
    a.Release(e->userHeader);
    a.Release(e);
    a.Close();
}

// Allocates what the component structure and the tables point into, so it must run before
// SetComponentStructure. On failure it leaves what it has already obtained in the context, and
// InitEncoder hands that to ReleaseAll.
int32_t AllocBuffers(JpgEncContext* e, int32_t writeSize) {
    const Allocator& a = e->allocator;
    e->compBlock = a.Array<JpgEncCompInfo>(3);
    e->work = a.Array<EncWork>(1);
    e->quant = a.Array<JpgQuantTable>(4);
    e->dcTables = a.Array<JpgHufTable>(4);
    e->acTables = a.Array<JpgHufTable>(4);
    // Only RGB input needs an MCU buffer, since its pixels are converted before coding; the other
    // layouts are read from where the caller or the source holds them.
    if (e->layoutClass == kLayoutRgb) e->mcuBuffer = a.Array<uint8_t>(kEncMaxBlocks * 64);
    if (!e->compBlock || !e->work || !e->quant || !e->dcTables || !e->acTables ||
        (e->layoutClass == kLayoutRgb && !e->mcuBuffer))
        return JPG_ERR_NO_MEMORY;
    if (int32_t st = OpenWriter(a, writeSize, &e->writer)) return st;
    e->writer->callback = e->streamCallback;
    return JpgEncHufInit(e->writer, e->stream);
}

// Quantisation and Huffman tables of a new encoder.
void SetUpTables(JpgEncContext* e, const EncoderSource& src) {
    // A decoder's quantisation values are taken over unchanged, 128 bytes being 64 entries of 16
    // bits. The ids are masked to 0..3 to stay inside the four-table arrays, and must be set
    // before JpgEncCreateQuantScale, which looks up each component's table by its id.
    if (src.decoderInfo) {
        const DecoderSource& d = *src.decoderInfo;
        for (int i = 0; i < e->componentCount; ++i) e->comp[i]->quantId = d.quantId[i] & 3;
        for (int t = 0; t < 4; ++t) std::memcpy(e->quant[t].value, d.quant[t].value, 128);
        // The copied tables come from no quality number, so 0 is recorded. Setting any other
        // quality later replaces them with scaled standard tables.
        e->quality = 0;
        JpgEncCreateQuantScale(e);
    } else if (src.encoder) {
        JpgSetQuality(e, src.encoder->quality);
    } else {
        // Quality 85 gives a scale of 200 - 170 = 30 percent, so a standard entry of 16 becomes
        // (30 * 16 + 50) / 100 = 5.
        JpgSetQuality(e, 85);
    }
    // A plain creation has no source tables to copy, so it gets the standard ones whatever mode is
    // asked for.
    if (src.huffmanMode == JPG_HUFFMAN_STANDARD || (!src.decoderInfo && !src.encoder)) {
        JpgEncSetStdHuffTables(e);
        return;
    }
    if (src.huffmanMode == JPG_HUFFMAN_CLIP) {
        JpgEncSetClipHuffTables(e);
        return;
    }
    // The source's tables and table ids.
    const JpgHufTable* dc = src.decoderInfo ? src.decoderInfo->dc : src.encoder->dcTables;
    // Exactly one of the two sources is set at this point, since the test above has already
    // returned when both are null.
    const JpgHufTable* ac = src.decoderInfo ? src.decoderInfo->ac : src.encoder->acTables;
    for (int i = 0; i < e->componentCount; ++i) {
        e->comp[i]->dcId =
            (src.decoderInfo ? src.decoderInfo->dcId[i] : src.encoder->comp[i]->dcId) & 3;
        e->comp[i]->acId =
            (src.decoderInfo ? src.decoderInfo->acId[i] : src.encoder->comp[i]->acId) & 3;
    }
    // All four slots are copied, not just those the components refer to. The state is cleared on
    // the encoder's copies only, and JpgEncCreateHuffTable runs last, when both ids and tables are
    // in place.
    for (int t = 0; t < 4; ++t) {
        e->dcTables[t] = dc[t];
        e->acTables[t] = ac[t];
        e->dcTables[t].state = 0;
        e->acTables[t].state = 0;
    }
    JpgEncCreateHuffTable(e);
}

// Builds the encoder in a fixed order: allocator, context, buffers, component structure, function
// table, coding tables, restart state and, if asked for, the header. Each step reads what earlier
// ones set. The output pointer is null until everything has succeeded, so a caller never receives
// a half-built encoder.
int32_t InitEncoder(JpgEncContext** out, const JpgEncCreateParam& p, const EncoderSource& src) {
    *out = nullptr;
    Allocator a;
    if (!a.Open(p.alloc, p.free, p.allocUser)) return JPG_ERR_NO_MEMORY;
    // The context comes from the allocator it will own, so if this fails there is no context to
    // release and only the allocator is closed.
    JpgEncContext* e = a.Array<JpgEncContext>(1);
    if (!e) {
        a.Close();
        return JPG_ERR_NO_MEMORY;
    }
    e->allocator = a;
    e->stream = p.stream;
    e->streamCallback = p.streamCallback;
    e->sourceDecoder = src.decoder;
    e->sourceEncoder = src.encoder;
    e->headerAtCreate = p.headerAtCreate;
    e->width = p.width;
    e->height = p.height;
    // A scale of -1 means no thumbnail; 0 and above are right shifts applied to the image size.
    e->thumbScale = -1;
    e->sofSizeOffset = -1;
    e->fdctMode = src.encoder ? src.encoder->fdctMode : 0;

    int32_t st = JPG_OK;
    // The colour type is checked before it is used as an index into the layout tables. Height has
    // only an upper limit here: zero or less passes, for an image whose height is not yet known.
    if (p.colorType < 0 || p.colorType >= JPG_ENC_COLOR_TYPES || !ValidDimension(p.width) ||
        p.height > kEncMaxDimension || p.writeBufferSize < 0) {
        st = JPG_ERR_BAD_ARGUMENT;
    } else {
        e->colorType = p.colorType;
        e->layoutClass = jpg_layer_tbl[p.colorType];
        e->sampleSteps = jpg_yccrun_tbl[p.colorType];
        // The record's sampling mode counts for RGB and the other non-YUV layouts. YUV types take
        // theirs from the table, except the packed YUYV family, which accepts 0 or 1 from the
        // record and falls back to 1, its own 4:2:2.
        int32_t mode = p.samplingMode;
        if (e->layoutClass == kLayoutYuv) {
            mode = jpg_yuv_tbl[p.colorType];
            if (p.colorType >= JPG_ENC_YUYV && p.colorType <= JPG_ENC_VYUY)
                mode = p.samplingMode == 0 || p.samplingMode == 1 ? p.samplingMode : 1;
        }
        e->samplingMode = mode;
        st = AllocBuffers(e, p.writeBufferSize ? p.writeBufferSize : kDefaultWriteSize);
        // Table ids start from their defaults here; SetUpTables may then replace them with those
        // of a source.
        if (!st) st = SetComponentStructure(e, false);
    }
    if (st) {
        ReleaseAll(e);
        return st;
    }
    // Must wait until the layout class is known, and must precede the header.
    InstallOps(e);
    SetUpTables(e, src);
    if (src.decoderInfo)
        e->writer->restartInterval = src.decoderInfo->restartInterval;
    else if (src.encoder)
        e->writer->restartInterval = src.encoder->writer->restartInterval;
    // The countdown starts at a full interval, so the first interval is as long as the later ones.
    e->writer->restartCountdown = e->writer->restartInterval;

    // The header is flushed at once, so the stream already holds it when the caller gets the
    // encoder. A failure in writing or flushing destroys the encoder.
    if (e->headerAtCreate) {
        st = JpgEncWriteHeader(e);
        if (!st) st = JpgHufFlush(e->writer);
        if (st) {
            ReleaseAll(e);
            return st;
        }
    }
    *out = e;
    return JPG_OK;
}

// Lines of one component from a count of image lines.
inline int32_t ComponentLines(const JpgEncContext* e, const JpgEncCompInfo* c, int64_t lines) {
    return int32_t((lines * c->v + e->vmax - 1) / e->vmax);
}

// Types that store one chroma line for each two luma lines. BindPlanes halves the start line for
// those with separate chroma planes, and the line-wise call halves the thumbnail's chroma
// progress.
bool HalfHeightChroma(int32_t colorType) {
    return colorType == JPG_ENC_YUV420 || colorType == JPG_ENC_YUV440 ||
           (colorType >= JPG_ENC_YU_YV_LINES && colorType <= JPG_ENC_VY_UY_LINES) ||
           colorType == JPG_ENC_NV12 || colorType == JPG_ENC_NV21;
}

// Turns a reduction factor of 1, 2, 4 or 8 into a shift of 0 to 3, so 4 gives 2. Factor 0 switches
// the thumbnail off, and -2 marks any other factor, which is refused with the old scale kept.
int32_t SetThumbnailScale(JpgEncContext* e, int32_t factor) {
    int32_t scale = factor == 0   ? -1
                    : factor == 1 ? 0
                    : factor == 2 ? 1
                    : factor == 4 ? 2
                    : factor == 8 ? 3
                                  : -2;
    if (scale == -2) return JPG_ERR_BAD_ARGUMENT;
    e->thumbScale = scale;
    return JpgEncCreateDeQuantScale(e);
}

// Used when the quality changes after a header was written at creation. Clearing both written
// flags makes JpgEncWriteHeader produce the complete header again with the new tables.
int32_t RestartQualityHeader(JpgEncContext* e) {
    // The whole header is written again in place at the start of the stream.
    for (int t = 0; t < 2; ++t) {
        e->dcTables[t].state = 1;
        e->acTables[t].state = 1;
    }
    e->headerWritten = 0;
    e->frameWritten = 0;
    JpgHufWriter* w = e->writer;
    // The stream base is carried over JpgEncHufInit and put back, because it is the position to
    // seek to.
    int64_t base = w->streamBase;
    JpgEncHufInit(w, e->stream);
    w->streamBase = base;
    // The seek takes a 32-bit offset, so a base that does not fit is refused before the cast can
    // cut it short.
    if (!lupex::platform::FitsInt32Size(base) ||
        JpgStreamSeek(e->stream, 0, int32_t(base), w->callback) != 0)
        return JPG_ERR_BAD_DATA;
    int32_t st = JpgEncWriteHeader(e);
    return st ? st : JpgHufFlush(w);
}

// The component structure of a new sampling mode, table ids kept, with the
// tables derived from it.
int32_t ApplySampling(JpgEncContext* e, int32_t mode) {
    e->samplingMode = mode;
    if (int32_t st = SetComponentStructure(e, true)) return st;
    JpgEncCreateQuantScale(e);
    JpgEncCreateDeQuantScale(e);
    return JpgEncCreateHuffTable(e);
}

// Asking for the current mode succeeds even for types with fixed sampling, because that test comes
// first.
int32_t SetSampling(JpgEncContext* e, int32_t mode) {
    if (mode < 0 || mode > JPG_ENC_SAMPLING_GREY) return JPG_ERR_BAD_ARGUMENT;
    if (mode == e->samplingMode) return JPG_OK;
    // The sampling of these types is that of the caller's planes: another one
    // would read chroma the planes do not hold.
    if (FixedSampling(e->colorType)) return JPG_ERR_BAD_ARGUMENT;
    // Packed 4:2:2 lines can be coded only as mode 0 or 1, the same two modes that creation
    // accepts for them.
    if (e->colorType >= JPG_ENC_YUYV && e->colorType <= JPG_ENC_VYUY && mode > 1)
        return JPG_ERR_BAD_ARGUMENT;
    return ApplySampling(e, mode);
}

// Structure-valued properties must be passed with their exact size, so that the copy neither reads
// nor writes past the caller's buffer.
template <class T>
bool SizeIs(int32_t size) {
    return size == int32_t(sizeof(T));
}

}  // namespace

// Must run again whenever the image size or the MCU size changes. The full counts round down and
// the others round up: a width of 100 with 16-pixel MCUs gives 6 full MCUs and 7 in all, the last
// one partial. An unknown height gives no rows.
void ComputeGeometry(JpgEncContext* e) {
    int32_t mcuW = McuWidth(e), mcuH = McuHeight(e);
    int32_t h = e->height > 0 ? e->height : 0;
    e->fullMcusPerRow = e->width / mcuW;
    e->mcusPerRow = (e->width + mcuW - 1) / mcuW;
    e->fullMcuRows = h / mcuH;
    e->mcuRows = (h + mcuH - 1) / mcuH;
}

// Changes the colour type together with the sampling, which SetSampling refuses for planar types
// since the planes would no longer match. The caller must then bind planes laid out for the new
// type. It works only before the header is written.
int32_t SetPlanarSampling(JpgEncContext* e, int32_t mode) {
    // Indexed by sampling mode, so the order of the entries must follow modes 0 to 3.
    static constexpr int32_t kPlanarType[4] = {JPG_ENC_YUV420, JPG_ENC_YUV422, JPG_ENC_YUV440,
                                               JPG_ENC_YUV444};
    int32_t type = e->colorType;
    if (type < JPG_ENC_YUV420 || type > JPG_ENC_YUV444 || mode < JPG_ENC_SAMPLING_420 ||
        mode > JPG_ENC_SAMPLING_444 || e->headerWritten)
        return JPG_ERR_BAD_ARGUMENT;
    if (mode == e->samplingMode) return JPG_OK;
    e->colorType = kPlanarType[mode];
    e->layoutClass = jpg_layer_tbl[e->colorType];
    // Must be updated before ApplySampling, as the component structure copies its sample steps
    // from here.
    e->sampleSteps = jpg_yccrun_tbl[e->colorType];
    return ApplySampling(e, mode);
}

// Lays out components and blocks for the current sampling mode. With keepTables, components that
// already existed keep their table ids; otherwise the first gets table 0 and the others table 1.
// The quantisation, work and MCU buffers must already be allocated.
int32_t SetComponentStructure(JpgEncContext* e, bool keepTables) {
    int32_t mode = e->samplingMode;
    if (mode < 0 || mode > JPG_ENC_SAMPLING_GREY) return JPG_ERR_BAD_ARGUMENT;
    SamplingLayout s = kSamplingLayouts[mode];
    // A decoder's MCU of 8 or 12 blocks moves unchanged.
    int32_t sourceBlocks = e->sourceDecoder ? SourceBlocksPerMcu(e->sourceDecoder) : 0;
    // These factors keep the sampling ratio but double the MCU in one direction. For 4:2:2 with 8
    // blocks, luma has 2 x 2 = 4 and each chroma 1 x 2 = 2, so 4 + 2 + 2 = 8 as in the source.
    if (sourceBlocks == 8 && mode == JPG_ENC_SAMPLING_422) s = {2, 2, 1, 2};
    if (sourceBlocks == 8 && mode == JPG_ENC_SAMPLING_440) s = {2, 2, 2, 1};
    if (sourceBlocks == 12 && mode == JPG_ENC_SAMPLING_444) s = {2, 2, 2, 2};
    // The old count tells which components are new: after grey, components 1 and 2 have no ids
    // worth keeping even when keepTables is set.
    int32_t previous = e->componentCount;
    e->componentCount = mode == JPG_ENC_SAMPLING_GREY ? 1 : 3;
    e->hmax = s.lumaH;
    e->vmax = s.lumaV;
    int32_t b = 0;
    int32_t areaOffset = 0;
    for (int i = 0; i < 3; ++i) {
        JpgEncCompInfo* c = &e->compBlock[i];
        e->comp[i] = i < e->componentCount ? c : nullptr;
        if (!e->comp[i]) continue;
        if (!keepTables || i >= previous) {
            c->quantId = c->dcId = c->acId = i == 0 ? 0 : 1;
        }
        c->id = i + 1;
        c->index = i;
        c->h = i == 0 ? s.lumaH : s.chromaH;
        c->v = i == 0 ? s.lumaV : s.chromaV;
        c->step = e->sampleSteps[i];
        // These pointers follow quantId, so code that changes an id afterwards must set them
        // again, as JpgEncCreateQuantScale and JpgEncCreateDeQuantScale do.
        c->forward = e->work->forward[c->quantId];
        c->dequant = e->work->dequant[c->quantId];
        // Numbers the blocks in coding order, row by row within each component. With 4:2:0, blocks
        // 0 to 3 are luma at (0,0), (8,0), (0,8) and (8,8), block 4 is Cb and block 5 is Cr.
        for (int by = 0; by < c->v; ++by)
            for (int bx = 0; bx < c->h; ++bx, ++b) {
                e->blockComp[b] = i;
                e->blockX[b] = 8 * bx;
                e->blockY[b] = 8 * by;
            }
        // The component areas lie one after another in the MCU buffer. For 4:2:0, luma takes bytes
        // 0 to 255, Cb starts at 256 and Cr at 320.
        if (e->layoutClass == kLayoutRgb) {
            c->base = e->mcuBuffer + areaOffset;
            c->pitch = 8 * c->h;
            areaOffset += 64 * c->h * c->v;
        }
    }
    if (b != e->blocksPerMcu) {
        // A strip trailer holds one MCU's blocks: the encoder's own and the
        // appended strip's follow the new MCU.
        e->allocator.Release(e->trailer);
        e->allocator.Release(e->appended);
    }
    e->blocksPerMcu = b;
    ComputeGeometry(e);
    // An attacher left without a trailer buffer gets one again here, sized for the new block
    // count, so blocksPerMcu must be stored first.
    return e->attacher && !e->trailer ? JpgEncSetAttacher(e, 1) : JPG_OK;
}

// Points the components at the caller's samples, starting at the given line; no samples are
// copied, so the planes must stay valid while they are encoded. With thumbnail set, the
// thumbnail's output planes are bound instead, and the source binding is left alone.
int32_t BindPlanes(JpgEncContext* e, uint8_t* const planes[3], const int32_t pitches[3],
                   int64_t line, bool thumbnail) {
    if (!planes || !pitches || !planes[0]) return JPG_ERR_BAD_ARGUMENT;
    int32_t type = e->colorType;
    int32_t s0 = pitches[0];
    // The line number is 64 bits wide, so the product with the pitch cannot overflow 32 bits.
    // Indices 0, 1 and 2 below stand for Y, Cb and Cr whatever their order in memory.
    uint8_t* q = planes[0] + line * s0;
    uint8_t* p[3] = {q, nullptr, nullptr};
    int32_t pitch[3] = {s0, s0, s0};
    int32_t shift[3] = {0, 0, 0};
    switch (type) {
        case JPG_ENC_GREY:
            if (thumbnail) return JPG_ERR_UNSUPPORTED;
            break;
        // Both chroma pointers are required for the NV types too: where chroma is interleaved, the
        // caller passes the address of the first Cb and of the first Cr, and neither is derived
        // from the other.
        case JPG_ENC_YUV420:
        case JPG_ENC_YUV440:
        case JPG_ENC_NV12:
        case JPG_ENC_NV21:
        case JPG_ENC_YUV422:
        case JPG_ENC_YUV444: {
            if (!planes[1] || !planes[2]) return JPG_ERR_BAD_ARGUMENT;
            int64_t chromaLine = HalfHeightChroma(type) ? line / 2 : line;
            for (int k = 1; k < 3; ++k) {
                p[k] = planes[k] + chromaLine * pitches[k];
                pitch[k] = pitches[k];
            }
            break;
        }
        // The bytes run Y, Cb, Y, Cr, so Cb starts at offset 1 and Cr at 3. The other three packed
        // orders differ only in these offsets; the distance between samples comes from the
        // component's step.
        case JPG_ENC_YUYV:
            p[1] = q + 1;
            p[2] = q + 3;
            break;
        case JPG_ENC_UYVY:
            p[1] = q;
            p[0] = q + 1;
            p[2] = q + 2;
            break;
        case JPG_ENC_YVYU:
            p[2] = q + 1;
            p[1] = q + 3;
            break;
        case JPG_ENC_VYUY:
            p[2] = q;
            p[0] = q + 1;
            p[1] = q + 2;
            break;
        // In these four types, one line carries only Cb beside the luma and the next only Cr, so
        // the second chroma component starts one pitch further down.
        case JPG_ENC_YU_YV_LINES:
            p[1] = q + 1;
            p[2] = q + s0 + 1;
            break;
        case JPG_ENC_YV_YU_LINES:
            p[2] = q + 1;
            p[1] = q + s0 + 1;
            break;
        case JPG_ENC_UY_VY_LINES:
            p[1] = q;
            p[0] = q + 1;
            p[2] = q + s0;
            break;
        case JPG_ENC_VY_UY_LINES:
            p[2] = q;
            p[0] = q + 1;
            p[1] = q + s0;
            break;
        case JPG_ENC_YUV444_PACKED:
            p[1] = q + 1;
            p[2] = q + 2;
            if (thumbnail) {
                pitch[1] = pitches[1];
                pitch[2] = pitches[2];
            }
            break;
        // RGB addresses go into the context's own rgb fields, not the components: their base must
        // go on pointing into the MCU buffer that the conversion fills. That is why this case
        // returns before the loop at the end.
        case JPG_ENC_RGB_PLANAR:
        case JPG_ENC_RGB24:
        case JPG_ENC_RGB565:
            if (thumbnail) return JPG_ERR_UNSUPPORTED;
            if (type == JPG_ENC_RGB_PLANAR) {
                if (!planes[1] || !planes[2]) return JPG_ERR_BAD_ARGUMENT;
                e->rgb[0] = q;
                e->rgb[1] = planes[1] + line * pitches[1];
                e->rgb[2] = planes[2] + line * pitches[2];
            } else {
                e->rgb[0] = q;
                e->rgb[1] = type == JPG_ENC_RGB24 ? q + 1 : q;
                e->rgb[2] = type == JPG_ENC_RGB24 ? q + 2 : q;
            }
            e->rgbPitch = s0;
            return JPG_OK;
        // All coefficients come through component 0, so the other components are not bound.
        case JPG_ENC_COEFFICIENTS:
            if (thumbnail) return JPG_ERR_UNSUPPORTED;
            e->comp[0]->base = q;
            e->comp[0]->pitch = s0 / 2;
            return JPG_OK;
        default:
            return JPG_ERR_UNSUPPORTED;
    }
    if (type >= JPG_ENC_YUYV && type <= JPG_ENC_VYUY && e->samplingMode == JPG_ENC_SAMPLING_420) {
        // 4:2:2 lines coded as 4:2:0: chroma of every other line.
        if (thumbnail)
            shift[1] = shift[2] = 1;
        else
            pitch[1] = pitch[2] = 2 * s0;
    }
    // Each chroma component is present on every other line only, so its pitch is two lines.
    if (type >= JPG_ENC_YU_YV_LINES && type <= JPG_ENC_VY_UY_LINES) pitch[1] = pitch[2] = 2 * s0;
    for (int i = 0; i < e->componentCount; ++i) {
        JpgEncCompInfo* c = e->comp[i];
        if (thumbnail) {
            c->thumbPlane = p[i];
            c->thumbPitch = pitch[i];
            c->thumbShift = shift[i];
            // Binding new thumbnail planes starts their output at the top again.
            c->thumbLinesDone = 0;
        } else {
            c->base = p[i];
            c->pitch = pitch[i];
        }
    }
    return JPG_OK;
}

}  // namespace lupex::jpeg

using namespace lupex::jpeg;

// With an empty source, the encoder gets quality 85 and the standard Huffman tables.
int32_t ojlJpgEncoderCreate(JpgEncContext** out, const JpgEncCreateParam* param) {
    if (!out || !param) return JPG_ERR_BAD_ARGUMENT;
    return InitEncoder(out, *param, EncoderSource{});
}

namespace lupex::jpeg {

// Takes frame size, allocator and tables from the decoder, and its read buffer size as the write
// buffer size. The encoder keeps the decoder pointer and asks it for its MCU size whenever the
// sampling changes, so the decoder must outlive such calls.
int32_t CreateEncoderFromDecoder(JpgEncContext** out, JpgDecContext* decoder, void* stream,
                                 int32_t huffmanMode, int32_t colorType) {
    if (!out) return JPG_ERR_BAD_ARGUMENT;
    *out = nullptr;
    if (!decoder) return JPG_ERR_BAD_ARGUMENT;
    DecoderSource info;
    if (int32_t st = DescribeDecoder(decoder, &info)) return st;
    static constexpr int32_t kFromDecoderType[6] = {JPG_ENC_YUV420, JPG_ENC_YUV422, JPG_ENC_YUV440,
                                                    JPG_ENC_YUV444, JPG_ENC_GREY,   JPG_ENC_OTHER};
    // A negative colour type asks for the one matching the decoder's; the range test guards the
    // index into the table of six.
    if (colorType < 0) {
        if (info.colorType < 0 || info.colorType > 5) return JPG_ERR_UNSUPPORTED;
        colorType = kFromDecoderType[info.colorType];
    }
    JpgEncCreateParam p{};
    p.stream = stream;
    p.width = info.width;
    p.height = info.height;
    p.writeBufferSize = info.readBufferSize;
    p.colorType = colorType;
    p.allocUser = info.allocUser;
    p.alloc = info.alloc;
    p.free = info.free;
    EncoderSource src;
    src.decoder = decoder;
    src.decoderInfo = &info;
    src.huffmanMode = huffmanMode;
    return InitEncoder(out, p, src);
}

}  // namespace lupex::jpeg

int32_t ojlJpgEncoderCreateFromDecoder(JpgEncContext** out, JpgDecContext* decoder, void* stream,
                                       int32_t huffmanMode) {
    return CreateEncoderFromDecoder(out, decoder, stream, huffmanMode, -1);
}

// Copies the source's size, layout, sampling, allocator and restart interval. The header is not
// written at creation, even if the source did so; it follows with the first encoding call.
int32_t ojlJpgEncoderCreateFromEncoder(JpgEncContext** out, JpgEncContext* source, void* stream,
                                       int32_t huffmanMode) {
    if (!out) return JPG_ERR_BAD_ARGUMENT;
    *out = nullptr;
    if (!source) return JPG_ERR_BAD_ARGUMENT;
    JpgEncCreateParam p{};
    p.stream = stream;
    p.width = source->width;
    // While the source's height is pending, its value is only the number of lines so far, so the
    // new encoder starts with an unknown height.
    p.height = source->heightPending ? 0 : source->height;
    p.writeBufferSize = source->writer->size;
    p.colorType = source->colorType;
    p.samplingMode = source->samplingMode;
    p.allocUser = source->allocator.user;
    p.alloc = source->allocator.alloc;
    p.free = source->allocator.free;
    EncoderSource src;
    src.encoder = source;
    src.huffmanMode = huffmanMode;
    return InitEncoder(out, p, src);
}

// Encodes a run of lines, which must begin at the start of an MCU row when the height is known.
// lineCount returns the number of lines taken, which can be smaller than asked for; the caller
// moves startLine on itself.
int32_t ojlJpgEncoderScanlines(JpgEncContext* e, uint8_t* planes[3], int32_t pitches[3],
                               int32_t* startLine, int32_t* lineCount) {
    if (!e || !planes || !pitches || !startLine || !lineCount || *lineCount <= 0)
        return JPG_ERR_BAD_ARGUMENT;
    int32_t type = e->colorType;
    if (type >= JPG_ENC_SOURCE_STREAM && type <= JPG_ENC_RESERVED20) return JPG_ERR_UNSUPPORTED;
    if (type == JPG_ENC_RGB565 && e->samplingMode != JPG_ENC_SAMPLING_420)
        return JPG_ERR_UNSUPPORTED;
    if (int32_t st = e->ops.writeHeader(e)) return st;

    int64_t count = *lineCount;
    // With the height still open, lines add up from call to call, limited only by the largest
    // dimension allowed.
    if (e->heightPending) {
        if (int64_t(e->height) + count > kEncMaxDimension) return JPG_ERR_BAD_ARGUMENT;
    } else {
        // Lines beyond the image's MCU rows would make a stream longer than
        // its frame: the call takes what is left.
        int64_t left = int64_t(e->height) - int64_t(e->mcuY) * McuHeight(e);
        // With a height of 100 and 16-line MCUs, after six rows 100 - 96 = 4 lines are left, so a
        // request for 16 is cut to 4. Coefficient input always takes the whole remainder.
        if (e->mcuX != 0 || left <= 0) return JPG_ERR_BAD_ARGUMENT;
        if (type == JPG_ENC_COEFFICIENTS || count > left) count = left;
    }
    if (int32_t st = BindPlanes(e, planes, pitches, *startLine, false)) return st;
    int32_t layout = e->layoutClass;
    // No thumbnail can be bound for these layouts, so a scale set earlier is dropped here.
    if (layout == kLayoutRgb || layout == kLayoutCoefficients) e->thumbScale = -1;

    int32_t st = e->ops.image(e, e->width, int32_t(count));
    if (e->thumbScale >= 0) {
        // At scale 1, 16 coded lines advance the thumbnail by 8 luma lines, and by 4 chroma lines
        // where chroma has half the height.
        int32_t grown = int32_t(count) >> e->thumbScale;
        for (int i = 0; i < e->componentCount; ++i)
            e->comp[i]->thumbLinesDone += i > 0 && HalfHeightChroma(type) ? grown / 2 : grown;
    }
    *lineCount = int32_t(count);
    return st;
}

// Writes one complete image into a stream of its own, so that one encoder can serve many streams.
int32_t ojlJpgEncoderDefaultScanlines(JpgEncContext* e, uint8_t* planes[3], int32_t pitches[3],
                                      int32_t* startLine, int32_t* lineCount, void* stream) {
    if (!e || !stream) return JPG_ERR_BAD_ARGUMENT;
    e->stream = stream;
    JpgEncHufInit(e->writer, stream);
    // JPEG codes DC values as differences that start from zero in each scan, so a predictor left
    // from the previous stream would shift the first blocks.
    for (int i = 0; i < e->componentCount; ++i) e->comp[i]->predictor = 0;
    // Each such stream holds the whole image: position, restart numbering
    // and trailer start afresh.
    e->mcuX = e->mcuY = 0;
    e->writer->restartNumber = 0;
    e->writer->restartCountdown = e->writer->restartInterval;
    e->frameWritten = 0;
    e->trailerWritten = 0;
    e->trailerStatus = JPG_OK;
    int32_t st = ojlJpgEncoderScanlines(e, planes, pitches, startLine, lineCount);
    // The trailer is attempted even when encoding the lines failed, but the earlier error is the
    // one returned.
    int32_t trailer = JpgEncWriteFileTrailer(e);
    return st ? st : trailer;
}

// Encodes a counted run of MCUs from coefficients, samples or a source stream. Requests must
// follow each other without gaps: each has to name the encoder's current MCU position.
int32_t ojlJpgEncoderWriteMCUs(JpgEncContext* e, JpgWriteRequest* request) {
    if (!e || !request) return JPG_ERR_BAD_ARGUMENT;
    if (int32_t st = e->ops.writeHeader(e)) return st;
    if (request->x != e->mcuX || request->y != e->mcuY) return JPG_ERR_BAD_DATA;
    // With 7 MCUs per row and 7 rows there are 49; at row 2, column 3 the position is 17, so at
    // most 32 more fit. A pending height has no such total and is refused.
    int64_t total = int64_t(e->mcusPerRow) * e->mcuRows;
    int64_t at = int64_t(e->mcuY) * e->mcusPerRow + e->mcuX;
    if (e->heightPending || request->count < 0 || at + request->count > total)
        return JPG_ERR_BAD_ARGUMENT;
    // Handled before the plane checks, because this kind is passed on without its data being read
    // as a plane set.
    if (request->kind == JPG_WRITE_SOURCE_STREAM) return e->ops.streamLayer(e, request);
    if (request->kind < JPG_WRITE_COEFFICIENTS || request->kind > JPG_WRITE_RGB565)
        return JPG_ERR_UNSUPPORTED;

    // JpgEncSetWriteProp: the request's planes bound for its kind.
    const JpgPlaneSet* set = static_cast<const JpgPlaneSet*>(request->data);
    if (!set || !set->planes || !set->pitches || !set->planes[0]) return JPG_ERR_BAD_ARGUMENT;
    int32_t type = e->colorType;
    if (request->kind == JPG_WRITE_COEFFICIENTS) {
        e->comp[0]->base = set->planes[0];
        e->comp[0]->pitch = set->pitches[0];
    } else {
        // Sample addresses count from the request's first MCU; a request that
        // starts inside a row stays inside it.
        if (e->mcuX != 0 && e->mcuX + int64_t(request->count) > e->mcusPerRow)
            return JPG_ERR_BAD_ARGUMENT;
        if (request->kind == JPG_WRITE_RGB565) {
            if (type != JPG_ENC_RGB565) return JPG_ERR_UNSUPPORTED;
        } else if (!(type <= JPG_ENC_YUV444 || type == JPG_ENC_NV12 || type == JPG_ENC_NV21 ||
                     type == JPG_ENC_YUYV || type == JPG_ENC_YU_YV_LINES)) {
            return JPG_ERR_UNSUPPORTED;
        }
        if (int32_t st = BindPlanes(e, set->planes, set->pitches, 0, false)) return st;
        int64_t lines = int64_t(e->height) - int64_t(e->mcuY) * McuHeight(e);
        // The RGB conversion uses this to find how many lines of each MCU row really exist.
        e->callLines = int32_t(lines);
        for (int i = 0; i < e->componentCount; ++i) {
            JpgEncCompInfo* c = e->comp[i];
            // The 5-6-5 conversion always fills the whole MCU by repeating edge pixels, so every
            // component has its full block size.
            if (request->kind == JPG_WRITE_RGB565) {
                c->width = 8 * c->h;
                c->lines = 8 * c->v;
            } else {
                // What is left of the component to the right of the current MCU. For a width of
                // 100 in 4:2:0 at column 3, luma has 100 - 48 = 52 samples and chroma 50 - 24 =
                // 26.
                int64_t full = (int64_t(e->width) * c->h + e->hmax - 1) / e->hmax;
                c->width = int32_t(full - int64_t(e->mcuX) * 8 * c->h);
                c->lines = ComponentLines(e, c, lines);
            }
        }
    }
    return e->ops.dataLayer[request->kind - 1](e, request);
}

// An unknown id is accepted without effect. The value is read as a 32-bit integer only when at
// least four bytes are given; the cases that use it still insist on a size of exactly 4.
int32_t ojlJpgEncoderSetProp(JpgEncContext* e, uint32_t id, void* value, int32_t size) {
    if (!e || !value) return JPG_ERR_BAD_ARGUMENT;
    int32_t v = size >= 4 ? *static_cast<int32_t*>(value) : 0;
    switch (id) {
        case JPG_ENC_PROP_QUALITY: {
            if (size != 4) return JPG_ERR_BAD_ARGUMENT;
            if (v == e->quality) return JPG_OK;
            JpgSetQuality(e, v);
            // A header written at creation already holds the old tables, so it has to be replaced
            // in the stream.
            int32_t st = e->headerAtCreate && e->headerWritten ? RestartQualityHeader(e) : JPG_OK;
            // JpgSetQuality rebuilds the forward tables only; the thumbnail's tables are derived
            // from the same values and must follow.
            JpgEncCreateDeQuantScale(e);
            return st;
        }
        case JPG_ENC_PROP_HEADER_BYTES: {
            if (size < 0) return JPG_ERR_BAD_ARGUMENT;
            // The new copy is made before the old one is released, so running out of memory leaves
            // the previous bytes in place. A size of 0 removes them.
            uint8_t* copy = nullptr;
            if (size > 0) {
                copy = e->allocator.Array<uint8_t>(size);
                if (!copy) return JPG_ERR_NO_MEMORY;
                std::memcpy(copy, value, size_t(size));
            }
            e->allocator.Release(e->userHeader);
            e->userHeader = copy;
            e->userHeaderLength = size;
            return JPG_OK;
        }
        case JPG_ENC_PROP_PROGRESS:
            if (!SizeIs<JpgProgress>(size)) return JPG_ERR_BAD_ARGUMENT;
            std::memcpy(&e->progress, value, sizeof e->progress);
            return JPG_OK;
        case JPG_ENC_PROP_THUMB_SCALE:
            if (size != 4) return JPG_ERR_BAD_ARGUMENT;
            return SetThumbnailScale(e, v);
        case JPG_ENC_PROP_THUMB_SIZE:
            return size == 8 ? JPG_OK : JPG_ERR_BAD_ARGUMENT;
        case JPG_ENC_PROP_THUMB_PLANES: {
            if (!SizeIs<JpgPlaneSet>(size)) return JPG_ERR_BAD_ARGUMENT;
            // Without a scale the planes are ignored and success is returned, so the scale must be
            // set first.
            if (e->thumbScale < 0) return JPG_OK;
            const JpgPlaneSet* set = static_cast<const JpgPlaneSet*>(value);
            int32_t st = BindPlanes(e, set->planes, set->pitches, 0, true);
            e->thumbBound = st == JPG_OK;
            return st;
        }
        case JPG_ENC_PROP_IMAGE_SIZE: {
            if (size != 8) return JPG_ERR_BAD_ARGUMENT;
            int32_t wh[2];
            std::memcpy(wh, value, 8);
            if (!ValidDimension(wh[0]) || wh[1] > kEncMaxDimension) return JPG_ERR_BAD_ARGUMENT;
            e->width = wh[0];
            e->height = wh[1] > 0 ? wh[1] : 0;
            // A height of zero or less means unknown. It counts as pending only once the header is
            // out.
            e->heightPending = wh[1] <= 0 && e->headerWritten;
            ComputeGeometry(e);
            // The coding position belongs to the old size, so it starts again at the first MCU.
            e->mcuX = e->mcuY = 0;
            return JPG_OK;
        }
        case JPG_ENC_PROP_RESTART:
            if (size != 4) return JPG_ERR_BAD_ARGUMENT;
            if (v < 0 || v > kEncMaxDimension) return JPG_ERR_BAD_ARGUMENT;
            e->writer->restartInterval = v;
            // The running countdown is replaced too, so the new interval counts from the current
            // MCU.
            e->writer->restartCountdown = v;
            return JPG_OK;
        case JPG_ENC_PROP_SAMPLING:
            if (size != 4) return JPG_ERR_BAD_ARGUMENT;
            return SetSampling(e, v);
        case JPG_ENC_PROP_BUFFER_SIZE:
            if (size != 4 || v <= 0 || e->headerWritten) return JPG_ERR_BAD_ARGUMENT;
            return ResizeWriter(e->allocator, e->writer, v);
        case JPG_ENC_PROP_ROTATE_DQT:
            if (size != 4) return JPG_ERR_BAD_ARGUMENT;
            return JpgEncRotateDQT(e, v);
        case JPG_ENC_PROP_FDCT_MODE:
            if (size != 4 || (v != 0 && v != 1)) return JPG_ERR_BAD_ARGUMENT;
            e->fdctMode = v;
            // Both transform functions must change together, or blocks coded singly and in pairs
            // would use different modes.
            e->ops.fdctq = SelectForwardDct(v);
            e->ops.fdctPair = SelectForwardDctPair(v);
            return JPG_OK;
        case JPG_ENC_PROP_INDEX_INTERVAL:
            if (size != 4) return JPG_ERR_BAD_ARGUMENT;
            return JpgEncSetIndexInterval(e, v);
        // Only the size is checked: the index is produced by reading this property. The trailer
        // property below works the same way.
        case JPG_ENC_PROP_INDEX:
            return SizeIs<JpgIndexTableRef>(size) ? JPG_OK : JPG_ERR_BAD_ARGUMENT;
        case JPG_ENC_PROP_INDEX_BUDGET:
            if (size != 4) return JPG_ERR_BAD_ARGUMENT;
            return JpgEncSetIndexByMemorySize(e, v);
        case JPG_ENC_PROP_ATTACHER:
            if (size != 4) return JPG_ERR_BAD_ARGUMENT;
            return JpgEncSetAttacher(e, v);
        case JPG_ENC_PROP_REWRITE_SIZE: {
            if (size != 8) return JPG_ERR_BAD_ARGUMENT;
            int32_t wh[2];
            std::memcpy(wh, value, 8);
            return JpgEncReWriteImageSize(e, wh[0], wh[1]);
        }
        case JPG_ENC_PROP_TRAILER:
            return size == 4 ? JPG_OK : JPG_ERR_BAD_ARGUMENT;
        default:
            return JPG_OK;
    }
}

// Properties that can only be set return success after at most a size check and leave the value
// untouched, as do unknown ids.
int32_t ojlJpgEncoderGetProp(JpgEncContext* e, uint32_t id, void* value, int32_t size) {
    if (!e || !value) return JPG_ERR_BAD_ARGUMENT;
    int32_t* word = static_cast<int32_t*>(value);
    switch (id) {
        case JPG_ENC_PROP_QUALITY:
            if (size != 4) return JPG_ERR_BAD_ARGUMENT;
            *word = e->quality;
            return JPG_OK;
        case JPG_ENC_PROP_THUMB_SIZE: {
            if (size != 8) return JPG_ERR_BAD_ARGUMENT;
            if (e->thumbScale < 0) return JPG_OK;
            // The image in whole MCUs at the thumbnail's scale.
            int64_t w = (int64_t(e->width) + McuWidth(e) - 1) / McuWidth(e) * McuWidth(e);
            int64_t h = (int64_t(e->height) + McuHeight(e) - 1) / McuHeight(e) * McuHeight(e);
            // A width of 100 with 16-pixel MCUs is rounded up to 112, which at scale 1 gives a
            // thumbnail 56 pixels wide.
            int32_t wh[2] = {int32_t(w >> e->thumbScale), int32_t(h >> e->thumbScale)};
            std::memcpy(value, wh, 8);
            return JPG_OK;
        }
        case JPG_ENC_PROP_FDCT_MODE:
            if (size != 4) return JPG_ERR_BAD_ARGUMENT;
            *word = e->fdctMode;
            return JPG_OK;
        case JPG_ENC_PROP_INDEX: {
            if (!SizeIs<JpgIndexTableRef>(size)) return JPG_ERR_BAD_ARGUMENT;
            const IndexDescriptor* d = e->index;
            // The index is handed out only when it has no empty entries left.
            if (!d || d->emptyCount != 0) return JPG_ERR_NO_INDEX;
            // The reference points at the encoder's own index block, so it must not be used after
            // the encoder is destroyed.
            JpgIndexTableRef ref{d->blockSize, reinterpret_cast<JpgIndexTable*>(d->block)};
            std::memcpy(value, &ref, sizeof ref);
            return JPG_OK;
        }
        case JPG_ENC_PROP_TRAILER: {
            if (size != 4) return JPG_ERR_BAD_ARGUMENT;
            // Reading this property has an effect: it writes the trailer. The stream size is
            // stored even if that fails, and is capped at INT32_MAX.
            int32_t st = JpgEncWriteFileTrailer(e);
            int64_t total = e->writer->streamOffset;
            *word = total > INT32_MAX ? INT32_MAX : int32_t(total);
            return st;
        }
        case JPG_ENC_PROP_QUALITY + 2:  // 0x2003, set only
            return SizeIs<JpgProgress>(size) ? JPG_OK : JPG_ERR_BAD_ARGUMENT;
        case JPG_ENC_PROP_THUMB_PLANES:
            return SizeIs<JpgPlaneSet>(size) ? JPG_OK : JPG_ERR_BAD_ARGUMENT;
        case JPG_ENC_PROP_IMAGE_SIZE:
        case JPG_ENC_PROP_REWRITE_SIZE:
            return size == 8 ? JPG_OK : JPG_ERR_BAD_ARGUMENT;
        case JPG_ENC_PROP_THUMB_SCALE:
        case JPG_ENC_PROP_HEADER_BYTES:
            return JPG_OK;
        case JPG_ENC_PROP_RESTART:
        case JPG_ENC_PROP_SAMPLING:
        case JPG_ENC_PROP_BUFFER_SIZE:
        case JPG_ENC_PROP_ROTATE_DQT:
        case JPG_ENC_PROP_INDEX_INTERVAL:
        case JPG_ENC_PROP_INDEX_BUDGET:
        case JPG_ENC_PROP_ATTACHER:
            return size == 4 ? JPG_OK : JPG_ERR_BAD_ARGUMENT;
        default:
            return JPG_OK;
    }
}

// Finishes the stream where needed, then releases everything whatever the outcome; the first error
// is returned. An encoder whose header was written at creation gets no trailer here.
int32_t ojlJpgEncoderDestroy(JpgEncContext* e) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    int32_t st = JPG_OK;
    if (e->headerWritten && !e->headerAtCreate) st = JpgEncWriteFileTrailer(e);
    // The header went out before the height was known, so the final size is now written into it.
    if (e->headerWritten && e->heightPending && e->height > 0) {
        int32_t rewrite = JpgEncReWriteImageSize(e, e->width, e->height);
        if (!st) st = rewrite;
    }
    ReleaseAll(e);
    return st;
}

int32_t ojlJpgGetVersionInfo(int32_t* major, int32_t* minor, int32_t* build, char* text,
                             int32_t textSize) {
    if (major) *major = 4;
    if (minor) *minor = 2;
    if (build) *build = 0;
    if (!text) return JPG_OK;
    // The text takes 8 characters and a closing zero, so at least 9 bytes are needed. The version
    // numbers have already been stored when a shorter buffer is refused.
    if (textSize <= 8) return JPG_ERR_BAD_ARGUMENT;
    std::memset(text, 0, 9);
    std::memcpy(text, "09172010", 8);
    return JPG_OK;
}
