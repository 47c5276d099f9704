/*
 * Builds fake codec components in memory so that tests can predict each sample and see which calls
 * were made. A create function clears one block, fills the operations table inside it and ties it
 * to the static settings record of its kind; calls then arrive through that table and cast the
 * component pointer back to the full struct. Instances of one kind share that record, which
 * carries both the behaviour a test asks for and the counters it reads afterwards. Opening comes
 * first, since it sets the sizes that properties and rows depend on. The stream builders at the
 * end make the small inputs that go with these components.
 */
#include "imaging/codec/test_components.h"

#include <algorithm>
#include <cstring>

namespace lupex::test::imaging {
namespace {

// Rounds up for a non-negative a and a positive b: CeilDiv(50, 16) is 65 / 16 = 4.
int CeilDiv(int a, int b) {
    return (a + b - 1) / b;
}

// The head must stay the first member, because Dec casts the component pointer straight to this
// struct. The block is cleared with memset and no constructor runs, so members must be plain data.
// The settings pointer is borrowed and outlives the instance.
struct TestDecoder {
    MCodecComponent head;
    MCodecComponentOps ops;
    TestDecoderSettings* s;
    bool open;
    MIntRect requested, alignedImage, alignedOutput;
    int factor;
    int outWidth, outHeight;
    MCodecProgress progress;
    int nextRow;
};

TestDecoder* Dec(MCodecComponent* c) {
    return reinterpret_cast<TestDecoder*>(c);
}

// Widens the requested crop to whole MCUs, clips it to the image, then scales it. With a 64x48
// image, MCU 16 and factor 2, a request of {20, 10, 30, 40} becomes {16, 0, 32, 48} in the image
// and {8, 0, 16, 24} in the output, so 8x24. It must run again after each change of the request or
// the factor, or the derived sizes go stale.
void Align(TestDecoder* d) {
    const int f = d->factor, m = d->s->mcu, wi = d->s->width, hi = d->s->height;
    const MIntRect& r = d->requested;
    const int left = std::min(wi, m * (std::min(wi, r.left) / m));
    const int top = std::min(hi, m * (std::min(hi, r.top) / m));
    const int right = std::max(left, std::min(wi, m * CeilDiv(std::min(wi, r.right), m)));
    const int bottom = std::max(top, std::min(hi, m * CeilDiv(std::min(hi, r.bottom), m)));
    d->alignedImage = {left, top, right, bottom};
    d->alignedOutput = {left / f, top / f, CeilDiv(right, f), CeilDiv(bottom, f)};
    d->outWidth = d->alignedOutput.right - d->alignedOutput.left;
    d->outHeight = d->alignedOutput.bottom - d->alignedOutput.top;
}

// Luma pitch and rows of one delivery: whole MCUs at the scale.
void Geometry(const TestDecoder* d, int* pitch, int* rows) {
    // The MCU is not divided by the factor here, so the padding is generous: an output 25 wide at
    // factor 2 still gets a pitch of 32.
    const int m = d->s->mcu;
    *pitch = m * CeilDiv(d->outWidth, m);
    *rows = m * CeilDiv(d->outHeight, m);
}

// Counts the attempt before anything can refuse it, so opens includes refused ones. A refused
// instance stays closed and DecSetProp answers MERR_BAD_STATE.
MStatus DecOpen(MCodecComponent* c, void* source) {
    TestDecoder* d = Dec(c);
    ++d->s->opens;
    // Counts down, so a test can have the first opens fail and a later one succeed.
    if (d->s->refuseOpens > 0) {
        --d->s->refuseOpens;
        return MERR_UNSUPPORTED;
    }
    // Zeroed because the result of the read is not looked at: after a short read the missing bytes
    // compare as zeros and the signature does not match.
    uint8_t head[6] = {};
    MStreamRead(static_cast<MStream*>(source), head, 6);
    if (!d->s->rowByRow && std::memcmp(head, "\xFF\xD8TSTD", 6) != 0) return MERR_UNSUPPORTED;
    d->open = true;
    // Must precede Align, which divides by the factor; the cleared block holds 0 there.
    d->factor = 1;
    d->requested = {0, 0, d->s->width, d->s->height};
    Align(d);
    return MOK;
}

// The counters sit in the shared record, so they can still be read once the instance is gone. The
// component pointer is dead after this call.
MStatus DecClose(MCodecComponent* c) {
    TestDecoder* d = Dec(c);
    ++d->s->closes;
    --d->s->live;
    MMemFree(nullptr, d);
    return MOK;
}

MStatus DecGetId(MCodecComponent* c, uint32_t* id) {
    *id = Dec(c)->s->id;
    return MOK;
}

// Shared by the tables of all three components. It reports success without writing, so the
// caller's variables keep their values.
MStatus DecGetVersion(MCodecComponent*, int32_t*, int32_t*, int32_t*, char*, int32_t) {
    return MOK;
}

// Works on an unopened instance too, but the crop and output sizes are then still zero.
MStatus DecGetProp(MCodecComponent* c, uint32_t id, void* value, int32_t size) {
    TestDecoder* d = Dec(c);
    // The size must match exactly, as the copy writes n bytes whatever room the caller has.
    auto put = [&](const void* v, size_t n) {
        if (size != int32_t(n)) return MERR_INVALID_PARAM;
        std::memcpy(value, v, n);
        return MOK;
    };
    int pitch, rows;
    Geometry(d, &pitch, &rows);
    switch (id) {
        case MCODEC_PROP_LINE_DATA_KIND: {
            int32_t kind = d->s->rowByRow ? MCODEC_LINES_PACKED : MCODEC_LINES_PLANAR_CROP;
            return put(&kind, 4);
        }
        case MCODEC_PROP_IMAGE_SIZE: {
            int32_t v[2] = {d->s->width, d->s->height};
            return put(v, 8);
        }
        // In row-by-row mode the grey format wins over the format in the settings.
        case MCODEC_PROP_COMPONENT_FORMAT: {
            const uint32_t format = d->s->rowByRow ? MD_OLD_COLOR_GRAY8 : d->s->format;
            return put(&format, 4);
        }
        case MCODEC_PROP_GIF_FRAME_COUNT:
            if (!d->s->frameCount) return MERR_INVALID_PARAM;
            return put(&d->s->frameCount, 4);
        case MCODEC_PROP_PALETTE_COUNT:
            if (!d->s->paletteCount) return MERR_INVALID_PARAM;
            return put(&d->s->paletteCount, 4);
        case MCODEC_PROP_PALETTE:
            // Fills what it is asked for: a caller asking more than it holds
            // shows under the sanitizers.
            std::memset(value, 0x5A, size_t(size));
            return MOK;
        // Does not read back what was set: the request is in image samples, the answer is the
        // MCU-aligned crop at the output scale.
        case MCODEC_PROP_CROP:
            return put(&d->alignedOutput, sizeof(MIntRect));
        case MCODEC_PROP_OUTPUT_SIZE: {
            int32_t v[2] = {d->outWidth, d->outHeight};
            return put(v, 8);
        }
        // For a 64x48 output with MCU 16 this gives 3072, 768 and 768 bytes. The sizes include the
        // MCU padding that DecScanlines writes, so buffers should be sized from here and not from
        // the output size.
        case MCODEC_PROP_PLANE_SIZES: {
            const int cp = CeilDiv(pitch, 2);
            int32_t v[3] = {pitch * rows, cp * CeilDiv(rows, 2), cp * CeilDiv(rows, 2)};
            return put(v, 12);
        }
        case MCODEC_PROP_PLANE_PITCHES: {
            int32_t v[3] = {pitch, CeilDiv(pitch, 2), CeilDiv(pitch, 2)};
            return put(v, 12);
        }
        case MCODEC_PROP_PROGRESS:
            return put(&d->progress, sizeof d->progress);
        // The record is filled by byte offset: width at 4, height at 6, transparency flag at 24,
        // the other bytes zero. Width and height get one byte each, so they hold only up to 255.
        case MCODEC_PROP_GIF_FRAME_INFO: {
            if (!d->s->answerFrameInfo) return MERR_INVALID_PARAM;
            uint8_t frame[32] = {};
            frame[4] = uint8_t(d->s->width);
            frame[6] = uint8_t(d->s->height);
            frame[24] = uint8_t(d->s->transparentFrame);
            return put(frame, 32);
        }
        default:
            return MERR_INVALID_PARAM;
    }
}

MStatus DecSetProp(MCodecComponent* c, uint32_t id, void* value, int32_t size) {
    TestDecoder* d = Dec(c);
    if (!d->open) return MERR_BAD_STATE;
    switch (id) {
        // Clamps to the image before testing for emptiness: on a 64x48 image {-5, 0, 100, 48}
        // becomes the whole picture, while {70, 0, 90, 48} is refused. A refusal leaves the
        // earlier crop in force.
        case MCODEC_PROP_CROP: {
            if (size != int32_t(sizeof(MIntRect))) return MERR_INVALID_PARAM;
            MIntRect r;
            std::memcpy(&r, value, sizeof r);
            r.left = std::max(0, r.left);
            r.top = std::max(0, r.top);
            r.right = std::min(d->s->width, r.right);
            r.bottom = std::min(d->s->height, r.bottom);
            if (r.right <= r.left || r.bottom <= r.top) return MERR_INVALID_PARAM;
            d->requested = r;
            Align(d);
            return MOK;
        }
        // Takes no free size, only one that the current request reaches at factor 1, 2, 4 or 8,
        // the smallest match winning. The comparison uses the unaligned request: {20, 10, 30, 40}
        // at factor 2 needs 5x15, although the output size read afterwards is the aligned 8x24.
        // The crop therefore has to be set first.
        case MCODEC_PROP_OUTPUT_SIZE: {
            if (size != 8) return MERR_INVALID_PARAM;
            int32_t want[2];
            std::memcpy(want, value, 8);
            const MIntRect& r = d->requested;
            for (int f : {1, 2, 4, 8})
                if (CeilDiv(r.right, f) - r.left / f == want[0] &&
                    CeilDiv(r.bottom, f) - r.top / f == want[1]) {
                    d->factor = f;
                    Align(d);
                    return MOK;
                }
            return MERR_UNSUPPORTED;
        }
        // Kept only to be handed back by DecGetProp; the deliveries do not use it.
        case MCODEC_PROP_PROGRESS:
            if (size != int32_t(sizeof(MCodecProgress))) return MERR_INVALID_PARAM;
            std::memcpy(&d->progress, value, sizeof d->progress);
            return MOK;
        default:
            return MERR_INVALID_PARAM;
    }
}

// Kind 2: the next grey rows into plane 0, as many as asked and left.
MStatus DecNextRows(TestDecoder* d, uint8_t** planes, int32_t* pitches, int32_t* firstLine,
                    int32_t* lineCount) {
    // Running past the last row is an error, not an empty success. With 48 rows and requests of 20
    // the calls deliver 20, 20 and 8, and the fourth is refused without being counted.
    if (!planes[0] || d->nextRow >= d->s->height) return MERR_INVALID_PARAM;
    ++d->s->scanlines;
    const int n = std::min(*lineCount, d->s->height - d->nextRow);
    for (int r = 0; r < n; ++r)
        for (int x = 0; x < d->s->width; ++x)
            planes[0][r * pitches[0] + x] = SyntheticY(x, d->nextRow + r);
    *firstLine = d->nextRow;
    *lineCount = n;
    // Moves on after firstLine has taken the old position. Nothing rewinds it, so an instance
    // delivers its rows once.
    d->nextRow += n;
    d->s->rowsDelivered += n;
    return MOK;
}

// In planar mode one call delivers the whole crop and ignores the incoming line count. No position
// is kept, so a second call writes the same samples again.
MStatus DecScanlines(MCodecComponent* c, uint8_t** planes, int32_t* pitches, int32_t* firstLine,
                     int32_t* lineCount) {
    TestDecoder* d = Dec(c);
    if (d->s->rowByRow) return DecNextRows(d, planes, pitches, firstLine, lineCount);
    int pitch, rows;
    Geometry(d, &pitch, &rows);
    // Pitches can be checked but the height of the buffers cannot: the caller must have room for
    // the rows that MCODEC_PROP_PLANE_SIZES implies.
    if (!planes[0] || !planes[1] || !planes[2] || pitches[0] < pitch ||
        pitches[1] < CeilDiv(pitch, 2) || pitches[2] < CeilDiv(pitch, 2))
        return MERR_INVALID_PARAM;
    ++d->s->scanlines;
    const int f = d->factor, m = d->s->mcu;
    // Whole MCU rows of the crop, as the JPEG decoder writes them.
    const int lumaRows = (CeilDiv(d->alignedImage.bottom, m) - d->alignedImage.top / m) * m / f;
    // Counts whole MCUs before scaling: a width of 50 with MCU 16 at factor 2 writes 4 * 16 / 2 =
    // 32 columns, though the output is 25 wide.
    const int lumaCols = (CeilDiv(d->alignedImage.right, m) - d->alignedImage.left / m) * m / f;
    const MIntRect& o = d->alignedOutput;
    // Positions are mapped back to full-size coordinates, so a cropped or scaled delivery shows
    // the same picture as the whole one. At factor 2 with a crop starting at output column 8,
    // column 3 takes the sample of x = 22.
    for (int y = 0; y < lumaRows; ++y)
        for (int x = 0; x < lumaCols; ++x)
            planes[0][y * pitches[0] + x] = SyntheticY((o.left + x) * f, (o.top + y) * f);
    for (int y = 0; y < lumaRows / 2; ++y)
        for (int x = 0; x < lumaCols / 2; ++x) {
            planes[1][y * pitches[1] + x] = SyntheticU((o.left / 2 + x) * f, (o.top / 2 + y) * f);
            planes[2][y * pitches[2] + x] = SyntheticV((o.left / 2 + x) * f, (o.top / 2 + y) * f);
        }
    // Counts the rows written, padding included, while lineCount reports the output height: an
    // image 50 high with MCU 16 at factor 1 adds 64 here and reports 50.
    d->s->rowsDelivered += lumaRows;
    *firstLine = d->alignedImage.top;
    *lineCount = d->outHeight;
    return MOK;
}

// As with the decoder, the head comes first for the cast in Enc, and members must be plain data
// because the block is only cleared.
struct TestEncoder {
    MCodecComponent head;
    MCodecComponentEncoderOps ops;
    TestEncoderSettings* s;
    bool open;
    int width, height;
};

TestEncoder* Enc(MCodecComponent* c) {
    return reinterpret_cast<TestEncoder*>(c);
}

// The source is a parameter record here, not a stream, and must not be null. The width saved on
// the instance sets how many bytes EncScanlines keeps of a row.
MStatus EncOpen(MCodecComponent* c, void* source) {
    TestEncoder* e = Enc(c);
    const auto* p = static_cast<const MCodecEncodeParams*>(source);
    ++e->s->opens;
    e->s->openedFormat = p->format;
    e->width = e->s->width = p->width;
    e->height = p->height;
    e->open = true;
    return MOK;
}

MStatus EncClose(MCodecComponent* c) {
    TestEncoder* e = Enc(c);
    ++e->s->closes;
    --e->s->live;
    MMemFree(nullptr, e);
    return MOK;
}

MStatus EncGetId(MCodecComponent* c, uint32_t* id) {
    *id = Enc(c)->s->id;
    return MOK;
}

MStatus EncGetProp(MCodecComponent*, uint32_t, void*, int32_t) {
    return MERR_INVALID_PARAM;
}

// The value goes both ways: a format other than the accepted one is overwritten with it, so the
// caller learns what to send. Other properties are accepted and ignored.
MStatus EncSetProp(MCodecComponent* c, uint32_t id, void* value, int32_t size) {
    TestEncoder* e = Enc(c);
    if (id == MCODEC_PROP_ENCODER_FORMAT && size == 4) {
        uint32_t v;
        std::memcpy(&v, value, 4);
        if (v != e->s->accepts) std::memcpy(value, &e->s->accepts, 4);
        return e->open ? MOK : MERR_INVALID_PARAM;
    }
    return MOK;
}

MStatus EncScanlines(MCodecComponent* c, uint8_t** planes, int32_t* pitches, int32_t* lineCount) {
    TestEncoder* e = Enc(c);
    const int n = *lineCount, w = e->width, cw = CeilDiv(w, 2);
    // Logged per call, so a test can check how the caller split the image into bands.
    e->s->bands.push_back(n);
    const int depth = MdUtilsGetColorDepth(e->s->accepts);
    // Whole bytes per pixel above 8 bits: depth 24 at width 10 keeps 30 bytes of a row. Copying by
    // this length, not by the pitch, leaves the row padding out of the record.
    const int rowBytes = depth > 8 ? w * (depth / 8) : w;
    for (int y = 0; y < n; ++y)
        e->s->y.insert(e->s->y.end(), planes[0] + y * pitches[0],
                       planes[0] + y * pitches[0] + rowBytes);
    // An odd band rounds up, so 5 luma rows bring 3 chroma rows.
    if (e->s->accepts == MD_OLD_COLOR_I420)
        for (int y = 0; y < CeilDiv(n, 2); ++y) {
            e->s->u.insert(e->s->u.end(), planes[1] + y * pitches[1],
                           planes[1] + y * pitches[1] + cw);
            e->s->v.insert(e->s->v.end(), planes[2] + y * pitches[2],
                           planes[2] + y * pitches[2] + cw);
        }
    // Comes after the copying: the rows are recorded even when the caller is told that none were
    // taken.
    if (e->s->reportNoRows) *lineCount = 0;
    return MOK;
}

// Its table has the ninth slot of a decoder opened by name.
struct RasterDecoder {
    // First for the cast in Raster; RasterClose also frees the block through this address.
    MCodecComponent head;
    MCodecComponentNamedOps ops;
    TestRasterSettings* s;
    bool open;
    int nextRow;
    int outWidth, outHeight;
};

RasterDecoder* Raster(MCodecComponent* c) {
    return reinterpret_cast<RasterDecoder*>(c);
}

// Formats of 8 bits or fewer take one byte per pixel, so the test's rows are never bit-packed.
int RasterBytes(uint32_t format) {
    const int depth = MdUtilsGetColorDepth(format);
    return depth > 8 ? depth / 8 : 1;
}

// Any stream will do, as it is not read. The size is copied from the settings now, so a test must
// fill them in before the open.
MStatus RasterOpen(MCodecComponent* c, void*) {
    RasterDecoder* r = Raster(c);
    ++r->s->opens;
    r->open = true;
    r->outWidth = r->s->width;
    r->outHeight = r->s->height;
    return MOK;
}

MStatus RasterClose(MCodecComponent* c) {
    --Raster(c)->s->live;
    MMemFree(nullptr, c);
    return MOK;
}

MStatus RasterGetId(MCodecComponent* c, uint32_t* id) {
    *id = Raster(c)->s->id;
    return MOK;
}

MStatus RasterGetProp(MCodecComponent* c, uint32_t id, void* value, int32_t size) {
    RasterDecoder* r = Raster(c);
    const TestRasterSettings& s = *r->s;
    auto put = [&](const void* v, size_t n) {
        if (size != int32_t(n)) return MERR_INVALID_PARAM;
        std::memcpy(value, v, n);
        return MOK;
    };
    switch (id) {
        case MCODEC_PROP_LINE_DATA_KIND: {
            int32_t kind = MCODEC_LINES_PACKED;
            return put(&kind, 4);
        }
        case MCODEC_PROP_IMAGE_SIZE: {
            int32_t v[2] = {s.width, s.height};
            return put(v, 8);
        }
        case MCODEC_PROP_OUTPUT_SIZE: {
            int32_t v[2] = {r->outWidth, r->outHeight};
            return put(v, 8);
        }
        case MCODEC_PROP_COMPONENT_FORMAT:
            return put(&s.format, 4);
        case MCODEC_PROP_PALETTE_COUNT: {
            if (s.palette.empty()) return MERR_INVALID_PARAM;
            // Four bytes per entry: a palette of 1024 bytes reports 256.
            int32_t n = int32_t(s.palette.size() / 4);
            return put(&n, 4);
        }
        case MCODEC_PROP_PALETTE:
            if (s.palette.empty()) return MERR_INVALID_PARAM;
            // Copies no more than the palette holds; the rest of a larger buffer stays untouched.
            std::memcpy(value, s.palette.data(), std::min(size_t(size), s.palette.size()));
            return MOK;
        case MCODEC_PROP_GIF_FRAME_INFO: {
            if (!s.answerFrame) return MERR_INVALID_PARAM;
            // Asking for the frame also rewinds the rows, so a query in the middle of a delivery
            // starts it over.
            r->nextRow = 0;
            GifFrameInfo f = s.frame;
            // The frame scales with the image, rounding down: on a screen 100 wide delivered at
            // 50, left 10 becomes 5 and width 33 becomes 16. RasterScanlines computes its size by
            // the same formula, so the two agree.
            f.left = uint16_t(f.left * r->outWidth / s.width);
            f.top = uint16_t(f.top * r->outHeight / s.height);
            f.width = uint16_t(f.width * r->outWidth / s.width);
            f.height = uint16_t(f.height * r->outHeight / s.height);
            return put(&f, sizeof f);
        }
        case MCODEC_PROP_PNG_TRANSPARENCY:
            if (s.pngTransparency < 0) return MERR_INVALID_PARAM;
            return put(&s.pngTransparency, 4);
        default:
            return MERR_INVALID_PARAM;
    }
}

// Writes to the same record that the instance points at, then opens as usual. A null name is
// stored as an empty string, since std::string cannot be assigned from null.
MStatus RasterOpenByName(MCodecComponent* c, MStream* stream, const char* fileName,
                         uint32_t format) {
    RasterSettings().openedName = fileName ? fileName : "";
    RasterSettings().openedFormat = format;
    return RasterOpen(c, stream);
}

MStatus RasterSetProp(MCodecComponent* c, uint32_t id, void* value, int32_t size) {
    RasterDecoder* r = Raster(c);
    // Only noted for the test; the kind that RasterGetProp reports stays packed.
    if (id == MCODEC_PROP_LINE_DATA_KIND && size == 4) {
        std::memcpy(&r->s->openValue, value, 4);
        return MOK;
    }
    // Rows are counted in output rows and the position is not rewound here, so the size belongs
    // before the first row.
    if (id == MCODEC_PROP_OUTPUT_SIZE && size == 8) {
        if (!r->s->acceptOutputSize) return MERR_UNSUPPORTED;
        int32_t v[2];
        std::memcpy(v, value, 8);
        if (v[0] <= 0 || v[1] <= 0) return MERR_INVALID_PARAM;
        // Scaled by nearest samples, frame and all, as the GIF reader does.
        r->outWidth = v[0];
        r->outHeight = v[1];
        return MOK;
    }
    return MERR_INVALID_PARAM;
}

MStatus RasterScanlines(MCodecComponent* c, uint8_t** planes, int32_t* pitches, int32_t* firstLine,
                        int32_t* lineCount) {
    RasterDecoder* r = Raster(c);
    const TestRasterSettings& s = *r->s;
    const int fw = s.frame.width, fh = s.frame.height, bytes = RasterBytes(s.format);
    const int w = fw * r->outWidth / s.width, h = fh * r->outHeight / s.height;
    // Also refuses a frame scaled down to no rows, which keeps the division by h below from
    // meeting zero.
    if (!planes[0] || r->nextRow >= h) return MERR_INVALID_PARAM;
    if (pitches[0] < w * bytes) return MERR_INVALID_PARAM;
    const int n = std::min(*lineCount, h - r->nextRow);
    for (int y = 0; y < n; ++y) {
        // Picks the nearest earlier source row: a frame 10 high delivered as 5 takes source row 6
        // for output row 3. The settings must hold all the frame's rows, as the index is not
        // checked against the vector.
        const uint8_t* from = s.rows.data() + size_t((r->nextRow + y) * fh / h) * fw * bytes;
        for (int x = 0; x < w; ++x)
            std::memcpy(planes[0] + size_t(y) * pitches[0] + size_t(x) * bytes,
                        from + size_t(x * fw / w) * bytes, size_t(bytes));
    }
    *firstLine = r->nextRow;
    *lineCount = n;
    r->nextRow += n;
    r->s->rowsDelivered += n;
    return MOK;
}

}  // namespace

// One record for the whole process, built on first use. Settings and counters carry over to the
// next test until something assigns them.
TestRasterSettings& RasterSettings() {
    static TestRasterSettings s;
    return s;
}

MStatus CreateTestRasterDecoder(OMCM_CMgr*, void** out) {
    auto* r = static_cast<RasterDecoder*>(MMemAlloc(nullptr, int32_t(sizeof(RasterDecoder))));
    if (!r) return MERR_NO_MEMORY;
    // Sets the row position to zero as well, which RasterOpen does not do.
    std::memset(r, 0, sizeof *r);
    r->ops.decoder.common = {RasterOpen,    RasterClose,   RasterGetId,
                             DecGetVersion, RasterGetProp, RasterSetProp};
    r->ops.decoder.Scanlines = RasterScanlines;
    r->ops.OpenByName = RasterOpenByName;
    // Points into the block itself, so the component must not be copied or moved to another
    // address.
    r->head.ops = &r->ops.decoder.common;
    r->s = &RasterSettings();
    ++r->s->live;
    *out = r;
    return MOK;
}

// The PNG signature and an IHDR chunk, with no image data behind them.
std::vector<uint8_t> PngStream(int width, int height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // PNG stores numbers with the high byte first: 300 becomes 0, 0, 1, 44.
    for (int v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(v >> shift));
    // Eight bits per sample, colour type 6 (RGB with alpha), three zero method bytes, then four
    // zero bytes in the place of the chunk's CRC.
    const uint8_t rest[] = {8, 6, 0, 0, 0, 0, 0, 0, 0};
    png.insert(png.end(), rest, rest + sizeof rest);
    return png;
}

// A 14-byte file header and a 40-byte info header, which puts the pixel offset at 54; no pixels
// follow.
std::vector<uint8_t> BmpStream(int width, int height) {
    std::vector<uint8_t> bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 54;
    bmp[14] = 40;
    // BMP stores the low byte first: 300 becomes 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) {
        bmp[18 + i] = uint8_t(width >> (8 * i));
        bmp[22 + i] = uint8_t(height >> (8 * i));
    }
    bmp[26] = 1;
    bmp[28] = 24;
    return bmp;
}

// Depends on the position alone, so a test can compute the expected sample itself: (10, 4) gives
// 70 + 52 + 5 = 127. Sums above 255 wrap.
uint8_t SyntheticY(int x, int y) {
    return uint8_t((x * 7 + y * 13 + ((x * y) >> 3)) & 0xFF);
}
// The two chroma formulas differ in weights and offset, so swapped planes show at once: at (0, 0)
// this one gives 64 and SyntheticV gives 17.
uint8_t SyntheticU(int x, int y) {
    return uint8_t((x * 5 + y * 3 + 64) & 0xFF);
}
uint8_t SyntheticV(int x, int y) {
    return uint8_t((x * 3 + y * 11 + 17) & 0xFF);
}

TestDecoderSettings& DecoderSettings() {
    static TestDecoderSettings s;
    return s;
}

TestEncoderSettings& EncoderSettings() {
    static TestEncoderSettings s;
    return s;
}

MStatus CreateTestDecoder(OMCM_CMgr*, void** out) {
    TestDecoderSettings& s = DecoderSettings();
    // Fails before allocating, so live does not change and the output pointer is not written.
    if (s.failCreate) return MERR_NO_MEMORY;
    auto* d = static_cast<TestDecoder*>(MMemAlloc(nullptr, int32_t(sizeof(TestDecoder))));
    if (!d) return MERR_NO_MEMORY;
    std::memset(d, 0, sizeof *d);
    d->ops.common = {DecOpen, DecClose, DecGetId, DecGetVersion, DecGetProp, DecSetProp};
    d->ops.Scanlines = DecScanlines;
    d->head.ops = &d->ops.common;
    d->s = &s;
    // DecClose takes this back, so a test finds 0 once all instances are closed.
    ++s.live;
    *out = d;
    return MOK;
}

MStatus CreateTestEncoder(OMCM_CMgr*, void** out) {
    TestEncoderSettings& s = EncoderSettings();
    auto* e = static_cast<TestEncoder*>(MMemAlloc(nullptr, int32_t(sizeof(TestEncoder))));
    if (!e) return MERR_NO_MEMORY;
    std::memset(e, 0, sizeof *e);
    // Uses the decoder's version function, which touches no instance and so fits any component.
    e->ops.common = {EncOpen, EncClose, EncGetId, DecGetVersion, EncGetProp, EncSetProp};
    e->ops.Scanlines = EncScanlines;
    e->head.ops = &e->ops.common;
    e->s = &s;
    ++s.live;
    *out = e;
    return MOK;
}

// The size appears twice, low byte first, for the screen and for the image. The zero flag bytes
// mean no colour tables, and the image data is a code size of 2 followed directly by the block
// terminator.
std::vector<uint8_t> GifStream(int width, int height) {
    std::vector<uint8_t> gif = {'G',
                                'I',
                                'F',
                                '8',
                                '9',
                                'a',
                                uint8_t(width),
                                uint8_t(width >> 8),
                                uint8_t(height),
                                uint8_t(height >> 8),
                                0,
                                0,
                                0};
    // One image descriptor, an empty image and the trailer.
    const uint8_t image[] = {',',
                             0,
                             0,
                             0,
                             0,
                             uint8_t(width),
                             uint8_t(width >> 8),
                             uint8_t(height),
                             uint8_t(height >> 8),
                             0,
                             2,
                             0,
                             ';'};
    gif.insert(gif.end(), image, image + sizeof image);
    return gif;
}

std::vector<uint8_t> TestDecoderStream() {
    // The first six bytes must stay equal to those that DecOpen compares; the zeros only pad the
    // stream to 16 bytes.
    return {0xFF, 0xD8, 'T', 'S', 'T', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

}  // namespace lupex::test::imaging
