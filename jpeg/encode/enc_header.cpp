// The segments before the first scan (SOI, APP0 or the caller's bytes, DQT,
// SOF, DHT, DRI, SOS), restart markers, the end of the stream and the
// rewrite of the SOF size field.
#include <cstring>

#include "jpeg/encode/enc_bitwriter.h"
#include "jpeg/encode/enc_context.h"
#include "platform/internal.h"

namespace lupex::jpeg {
namespace {

constexpr uint8_t kSoi[2] = {0xFF, 0xD8};
constexpr uint8_t kEoi[2] = {0xFF, 0xD9};

// Stream offset (from the start of the JPEG) of the next byte written.
int64_t ByteOffset(const JpgHufWriter* w) {
    return w->streamOffset + BufferedBytes(w);
}

bool NeedsWideTable(const JpgQuantTable& t) {
    for (uint16_t v : t.value)
        if (v > 255) return true;
    return false;
}

// One DQT segment per dirty table in use. Entries above 255 (a table copied
// from a file with a 16-bit DQT) are written as a 16-bit table, never cut.
int32_t WriteQuantTables(JpgEncContext* e) {
    uint8_t seg[5 + 128];
    for (int i = 0; i < e->componentCount; ++i) {
        int32_t id = e->comp[i]->quantId;
        JpgQuantTable& t = e->quant[id];
        if (!t.dirty) continue;
        bool wide = NeedsWideTable(t);
        int32_t length = 3 + (wide ? 128 : 64);
        seg[0] = 0xFF;
        seg[1] = 0xDB;
        PutU16(seg + 2, length);
        seg[4] = uint8_t((wide ? 0x10 : 0) | id);
        for (int k = 0; k < 64; ++k) {
            uint16_t v = t.value[kNaturalOrder[k]];
            if (wide)
                PutU16(seg + 5 + 2 * k, v);
            else
                seg[5 + k] = uint8_t(v);
        }
        t.dirty = 0;
        if (int32_t st = JpgHufDump(e->writer, seg, 2 + length)) return st;
    }
    return JPG_OK;
}

// SOF0, or SOF1 when a component uses a Huffman table id above 1 or a
// 16-bit quantisation table (neither is baseline).
int32_t WriteFrameHeader(JpgEncContext* e) {
    bool extended = false;
    for (int i = 0; i < e->componentCount; ++i) {
        const JpgEncCompInfo* c = e->comp[i];
        if (c->dcId > 1 || c->acId > 1 || NeedsWideTable(e->quant[c->quantId])) extended = true;
    }
    uint8_t seg[19];
    int32_t length = 8 + 3 * e->componentCount;
    seg[0] = 0xFF;
    seg[1] = extended ? 0xC1 : 0xC0;
    PutU16(seg + 2, length);
    seg[4] = 8;
    e->sofSizeOffset = ByteOffset(e->writer) + 5;
    PutU16(seg + 5, e->height);
    PutU16(seg + 7, e->width);
    seg[9] = uint8_t(e->componentCount);
    for (int i = 0; i < e->componentCount; ++i) {
        const JpgEncCompInfo* c = e->comp[i];
        seg[10 + 3 * i] = uint8_t(c->id);
        seg[11 + 3 * i] = uint8_t((c->h << 4) | c->v);
        seg[12 + 3 * i] = uint8_t(c->quantId);
    }
    return JpgHufDump(e->writer, seg, 2 + length);
}

int32_t WriteHuffmanTable(JpgEncContext* e, JpgHufTable* t, int32_t tableClass, int32_t id) {
    if (t->state != 1) return JPG_OK;
    uint8_t seg[5 + 16 + 256];
    int32_t symbols = 0;
    for (int n = 1; n <= 16; ++n) symbols += t->counts[n];
    int32_t length = 19 + symbols;
    seg[0] = 0xFF;
    seg[1] = 0xC4;
    PutU16(seg + 2, length);
    seg[4] = uint8_t((tableClass << 4) | id);
    std::memcpy(seg + 5, t->counts + 1, 16);
    std::memcpy(seg + 21, t->symbols, size_t(symbols));
    t->state = 0;
    return JpgHufDump(e->writer, seg, 2 + length);
}

int32_t WriteHuffmanTables(JpgEncContext* e) {
    for (int i = 0; i < e->componentCount; ++i) {
        const JpgEncCompInfo* c = e->comp[i];
        if (int32_t st = WriteHuffmanTable(e, &e->dcTables[c->dcId & 3], 0, c->dcId & 3)) return st;
        if (int32_t st = WriteHuffmanTable(e, &e->acTables[c->acId & 3], 1, c->acId & 3)) return st;
    }
    return JPG_OK;
}

int32_t WriteRestartInterval(JpgEncContext* e) {
    JpgHufWriter* w = e->writer;
    if (w->restartInterval == 0) return JPG_OK;
    uint8_t seg[6] = {0xFF, 0xDD, 0, 4, 0, 0};
    PutU16(seg + 4, w->restartInterval);
    w->restartCountdown = w->restartInterval;
    return JpgHufDump(w, seg, 6);
}

int32_t WriteScanHeader(JpgEncContext* e) {
    uint8_t seg[14];
    int32_t length = 6 + 2 * e->componentCount;
    seg[0] = 0xFF;
    seg[1] = 0xDA;
    PutU16(seg + 2, length);
    seg[4] = uint8_t(e->componentCount);
    int32_t p = 5;
    for (int i = 0; i < e->componentCount; ++i) {
        const JpgEncCompInfo* c = e->comp[i];
        seg[p++] = uint8_t(c->id);
        seg[p++] = uint8_t(((c->dcId & 3) << 4) | (c->acId & 3));
    }
    seg[p++] = 0;   // Ss
    seg[p++] = 63;  // Se
    seg[p++] = 0;   // Ah, Al
    return JpgHufDump(e->writer, seg, p);
}

int32_t WriteApplicationSegment(JpgEncContext* e) {
    if (!e->app0) return JpgHufDump(e->writer, e->userHeader, e->userHeaderLength);
    uint8_t seg[18] = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
    seg[9] = uint8_t(e->jfifMajor);
    seg[10] = uint8_t(e->jfifMinor);
    seg[11] = uint8_t(e->densityUnits);
    PutU16(seg + 12, e->xDensity);
    PutU16(seg + 14, e->yDensity);
    seg[16] = 0;
    seg[17] = 0;
    return JpgHufDump(e->writer, seg, 18);
}

// The segments of the frame from DQT on, as a further stream of an encoder
// made with the header-at-create flag carries them after the first.
int32_t WriteFrameSegments(JpgEncContext* e) {
    int32_t st = WriteQuantTables(e);
    if (!st) st = WriteFrameHeader(e);
    if (!st) st = WriteHuffmanTables(e);
    if (!st) st = WriteRestartInterval(e);
    if (!st) st = WriteScanHeader(e);
    e->frameWritten = 1;
    return st;
}

}  // namespace
}  // namespace lupex::jpeg

using namespace lupex::jpeg;

int32_t JpgEncWriteHeader(JpgEncContext* e) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    if (e->headerWritten) {
        // Written once per stream: a header-at-create encoder's further
        // streams (DefaultScanlines) carry the frame segments again.
        if (!e->headerAtCreate || e->frameWritten) return JPG_OK;
        return WriteFrameSegments(e);
    }
    if (e->height <= 0) {
        e->heightPending = 1;
        e->height = 0;
    }
    e->jfifMajor = 1;
    e->jfifMinor = 1;
    e->densityUnits = 0;
    e->xDensity = 1;
    e->yDensity = 1;
    e->app0 = e->userHeaderLength == 0;
    e->headerWritten = 1;
    int32_t st = JpgHufDump(e->writer, kSoi, 2);
    if (!st) st = WriteApplicationSegment(e);
    if (!st) st = WriteFrameSegments(e);
    return st;
}

int32_t JpgEncRestart(JpgEncContext* e) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    JpgHufWriter* w = e->writer;
    PadToByte(w);
    uint8_t marker[2] = {0xFF, uint8_t(0xD0 + w->restartNumber)};
    w->restartNumber = (w->restartNumber + 1) & 7;
    for (int i = 0; i < e->componentCount; ++i) e->comp[i]->predictor = 0;
    w->restartCountdown = w->restartInterval;
    return JpgHufDump(w, marker, 2);
}

int32_t JpgEncWriteFileTrailer(JpgEncContext* e) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    if (e->trailerWritten) return e->trailerStatus;
    e->trailerWritten = 1;
    JpgHufWriter* w = e->writer;
    JpgAttachTrailer* head = reinterpret_cast<JpgAttachTrailer*>(e->trailer);
    bool attach = e->attacher && e->trailer;
    if (attach) {
        head->end = uint32_t(BitPosition(w));
        for (int i = 0; i < 3; ++i)
            head->dcPredictors[i] = i < e->componentCount ? e->comp[i]->predictor : 0;
    }
    PadToByte(w);
    int32_t st = JpgHufDump(w, kEoi, 2);
    if (!st && attach) {
        uint32_t size = head->size;
        head->reserved = 0;
        st = JpgHufDump(w, e->trailer, int32_t(size));
        uint8_t copy[4];
        std::memcpy(copy, &size, 4);  // little-endian, as the head
        if (!st) st = JpgHufDump(w, copy, 4);
    }
    if (!st) st = JpgHufFlush(w);
    if (!st) {
        // A stdio stream reports a failed write only when its buffer goes out.
        int32_t flushed = JpgStreamFlush(w->stream, w->callback);
        if (!w->callback && w->stream && flushed == 0) st = JPG_ERR_WRITE;
    }
    e->trailerStatus = st;
    return st;
}

int32_t JpgEncReWriteImageSize(JpgEncContext* e, int32_t width, int32_t height) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    if (!ValidDimension(width) || !ValidDimension(height) || e->sofSizeOffset < 0)
        return JPG_ERR_BAD_ARGUMENT;
    uint8_t field[4];
    PutU16(field, height);
    PutU16(field + 2, width);
    JpgHufWriter* w = e->writer;
    // The field may lie in the buffer, in the stream, or across a flush.
    int64_t offset = e->sofSizeOffset;
    int32_t inStream = 0;
    while (inStream < 4 && offset + inStream < w->streamOffset) ++inStream;
    for (int i = inStream; i < 4; ++i) {
        int64_t at = offset + i - w->streamOffset;
        if (at >= BufferedBytes(w)) return JPG_ERR_BAD_DATA;
        w->buffer[at] = field[i];
    }
    if (inStream == 0) return JPG_OK;
    void* s = w->stream;
    int32_t back = JpgStreamTell(s, w->callback);
    int64_t at = w->streamBase + offset;
    if (!lupex::platform::FitsInt32Size(at) || back < 0) return JPG_ERR_BAD_DATA;
    if (JpgStreamSeek(s, 0, int32_t(at), w->callback) != 0) return JPG_ERR_BAD_DATA;
    int32_t written = JpgStreamWrite(s, field, inStream, w->callback);
    if (JpgStreamSeek(s, 0, back, w->callback) != 0 || written != inStream) return JPG_ERR_BAD_DATA;
    return JPG_OK;
}
