// Header reading: the marker search, the segment readers (SOF, DQT, DHT,
// SOS, DRI, DNL) and their validation. Every length and count is checked
// against the segment before it is used.
#include <cstring>

#include "jpeg/decode/decoder_context.h"
#include "jpeg/decode/scan_setup.h"

namespace lupex::jpeg {
namespace {

// Segment length; the payload is length - 2 bytes.
int32_t ReadLength(JpgHufReader* r, int32_t* payload) {
    // The length field counts its own two bytes, so a value below 2 is invalid and 2 means an
    // empty payload.
    int32_t length;
    if (!ReadU16(r, &length) || length < 2) return JPG_ERR_BAD_DATA;
    *payload = length - 2;
    return JPG_OK;
}

// Returns from the enclosing function when the input ends, so it fits only functions that return a
// status. The do/while makes it one statement, usable after an if without braces.
#define LUPEX_READ_BYTE(r, v)                              \
    do {                                                   \
        if (!ReadByte((r), &(v))) return JPG_ERR_BAD_DATA; \
    } while (0)

bool IsLetter(uint8_t id, char upper) {
    return id == uint8_t(upper) || id == uint8_t(upper + 32);
}

// Needs the component count, the maxima and the components' factors in place. Past the grey case
// there are three components, since ReadSof refuses two and four, so comp[1] is a chroma
// component.
void SetColorType(JpgDecContext* d) {
    if (d->componentCount == 1) {
        d->colorType = JPG_COLOR_GREY;
        d->outputMode = 0;
        return;
    }
    if (d->maxH >= 3 || d->maxV >= 3) {
        d->colorType = JPG_COLOR_OTHER;
        d->outputMode = 18;
        return;
    }
    // The chroma planes' own resolution decides, so that the planes a caller
    // sizes from the colour type always hold what the decoder writes.
    int32_t h = d->maxH / d->comp[1]->h, v = d->maxV / d->comp[1]->v;
    // With maxima below 3, both ratios are 1 or 2. Luma 2x2 with chroma 1x1 gives 2 and 2, hence
    // 4:2:0; luma 2x2 with chroma 2x2 gives 1 and 1, hence 4:4:4.
    if (h == 2 && v == 2) {
        d->colorType = JPG_COLOR_420;
        d->outputMode = 1;
    } else if (h == 2) {
        d->colorType = JPG_COLOR_H2V1;
        d->outputMode = 2;
    } else if (v == 2) {
        d->colorType = JPG_COLOR_H1V2;
        d->outputMode = 3;
    } else {
        d->colorType = JPG_COLOR_444;
        d->outputMode = 4;
    }
}

int32_t ReadSof(JpgDecContext* d, int32_t code) {
    JpgHufReader* r = d->reader;
    if (d->sofSeen) return JPG_ERR_BAD_DATA;
    int32_t payload;
    if (int32_t s = ReadLength(r, &payload)) return s;
    uint8_t precision, nf;
    int32_t y, x;
    LUPEX_READ_BYTE(r, precision);
    if (!ReadU16(r, &y) || !ReadU16(r, &x)) return JPG_ERR_BAD_DATA;
    LUPEX_READ_BYTE(r, nf);
    // The length must match the component count exactly: three components need 8 + 9 = 17.
    if (precision != 8 || payload + 2 != 8 + 3 * nf || x == 0 || y == 0 || nf < 1 || nf > 4)
        return JPG_ERR_BAD_DATA;
    if (nf == 4 || nf == 2) return JPG_ERR_UNSUPPORTED;
    // The segment is read and checked whole before any of it is applied: a
    // refused SOF leaves the frame in place as it was.
    uint8_t ids[4], h[4], v[4], tq[4];
    for (int i = 0; i < nf; ++i) {
        uint8_t hv;
        LUPEX_READ_BYTE(r, ids[i]);
        LUPEX_READ_BYTE(r, hv);
        LUPEX_READ_BYTE(r, tq[i]);
        h[i] = hv >> 4;
        v[i] = hv & 15;
        if (tq[i] > 3 || h[i] < 1 || h[i] > 4 || v[i] < 1 || v[i] > 4) return JPG_ERR_BAD_DATA;
    }
    // A lone component is never interleaved, so its sampling factors have no effect on block
    // order. Forcing 1x1 makes the MCU a single 8x8 block even if the file says 2x2.
    if (nf == 1) h[0] = v[0] = 1;
    int32_t maxH = h[0], maxV = v[0], blocks = 0;
    for (int i = 0; i < nf; ++i) {
        // The first component must carry the largest factors, because maxH and maxV are taken from
        // it alone.
        if (h[i] > maxH || v[i] > maxV) return JPG_ERR_UNSUPPORTED;
        blocks += h[i] * v[i];
    }
    // Both chroma components must share factors that divide the maxima, which keeps the ratios in
    // SetColorType whole. Factors 3 and 2 are refused, as 3 % 2 is 1.
    if (nf == 3 && (h[1] != h[2] || v[1] != v[2] || maxH % h[1] || maxV % v[1]))
        return JPG_ERR_UNSUPPORTED;
    // FillFrameBlockTable writes one entry per block without a bound of its own, so the limit has
    // to be kept here.
    if (blocks > kMaxFrameBlocks) return JPG_ERR_UNSUPPORTED;
    // Once the frame is fixed, a further SOF must repeat its code, width, component count and
    // sampling. The test runs before the components are cleared below.
    if (d->frameFixed) {
        bool same = code == d->frameCode && x == d->width && nf == d->componentCount;
        for (int i = 0; same && i < nf; ++i) same = h[i] == d->comp[i]->h && v[i] == d->comp[i]->v;
        if (!same) return JPG_ERR_BAD_DATA;
    }
    for (int i = 0; i < nf; ++i) {
        JpgDecCompInfo* c = d->comp[i];
        // This also clears the plane, pitch, table choices and predictor, so they must be set
        // again before the component is decoded.
        std::memset(c, 0, sizeof *c);
        c->id = ids[i];
        c->index = i;
        c->h = h[i];
        c->v = v[i];
        c->quantId = tq[i];
        c->dequant = d->dequant[tq[i]];
    }
    d->rgb = nf == 3 && IsLetter(ids[0], 'R') && IsLetter(ids[1], 'G') && IsLetter(ids[2], 'B');
    d->maxH = maxH;
    d->maxV = maxV;
    d->sofSeen = 1;
    d->frameCode = code;
    // Baseline frames may use Huffman table ids 0 and 1 only, the other accepted frames 0 to 3.
    // ReadSos applies the limit.
    d->tableLimit = code == 0xC0 ? 2 : 4;
    d->precision = precision;
    d->width = x;
    d->height = y;
    d->componentCount = nf;
    // The geometry uses the size, maxima and component factors stored above, so it cannot run
    // earlier.
    ComputeFrameGeometry(d);
    SetColorType(d);
    return JPG_OK;
}

int32_t ReadDqt(JpgDecContext* d) {
    JpgHufReader* r = d->reader;
    int32_t remaining;
    if (int32_t s = ReadLength(r, &remaining)) return s;
    // One segment may hold several tables. Two 8-bit tables take 2 * 65 = 130 payload bytes, and
    // each pass removes 1 and then 64, or 128 for 16-bit values.
    while (remaining > 0) {
        uint8_t pqtq;
        LUPEX_READ_BYTE(r, pqtq);
        --remaining;
        int32_t id = pqtq & 15;
        bool wide = (pqtq >> 4) != 0;
        int32_t need = wide ? 128 : 64;
        if (id > 3 || remaining < need) return JPG_ERR_BAD_DATA;
        JpgQuantTable& t = d->quant[id];
        for (int k = 0; k < 64; ++k) {
            uint8_t hi = 0, lo;
            if (wide) LUPEX_READ_BYTE(r, hi);
            LUPEX_READ_BYTE(r, lo);
            // Values arrive in zigzag order and are stored in natural order.
            t.value[kNaturalOrder[k]] = uint16_t((hi << 8) | lo);
        }
        remaining -= need;
        d->quantDefined |= 1 << id;
        // The dequantisation table is derived from these values, so it has to be rebuilt whenever
        // they change.
        RebuildDequantTable(d, id);
    }
    d->dqtSeen = 1;
    return JPG_OK;
}

int32_t ReadDht(JpgDecContext* d) {
    JpgHufReader* r = d->reader;
    int32_t remaining;
    if (int32_t s = ReadLength(r, &remaining)) return s;
    // A table needs at least 17 bytes, one for class and id and 16 for the counts. A leftover of 1
    // to 16 bytes ends the loop and is refused below.
    while (remaining > 16) {
        uint8_t tcth;
        LUPEX_READ_BYTE(r, tcth);
        int32_t cls = (tcth & 0x10) ? 1 : 0;
        int32_t id = tcth & 0x0F;
        if (id > 3) return JPG_ERR_BAD_DATA;
        JpgHufTable& raw = cls ? d->acRaw[id] : d->dcRaw[id];
        std::memset(&raw, 0, sizeof raw);
        int32_t total = 0;
        for (int n = 1; n <= 16; ++n) {
            LUPEX_READ_BYTE(r, raw.counts[n]);
            total += raw.counts[n];
        }
        remaining -= 17;
        // Checked before the symbols are read: 256 bounds the symbol array, and remaining keeps
        // the table inside its segment. Counts adding up to 12 use 17 + 12 = 29 payload bytes.
        if (total > 256 || total > remaining) return JPG_ERR_BAD_DATA;
        for (int i = 0; i < total; ++i) LUPEX_READ_BYTE(r, raw.symbols[i]);
        remaining -= total;
        if (int32_t s = JpgDecSetHuffTable(d, id, cls)) return s;
    }
    if (remaining != 0) return JPG_ERR_BAD_DATA;
    d->dhtSeen = 1;
    return JPG_OK;
}

// Reads an SOS; *stop is set when header reading ends here (single scan).
int32_t ReadSos(JpgDecContext* d, bool* stop) {
    JpgHufReader* r = d->reader;
    // The components named by the scan are looked up in the frame, so a SOF must have come first.
    if (!d->sofSeen) return JPG_ERR_BAD_DATA;
    int32_t payload;
    if (int32_t s = ReadLength(r, &payload)) return s;
    uint8_t ns;
    LUPEX_READ_BYTE(r, ns);
    if (payload + 2 != 6 + 2 * ns || ns == 0 || ns > 4 || ns > d->componentCount)
        return JPG_ERR_BAD_DATA;
    // A further stream is decoded as the single scan of the frame in place.
    if (d->frameFixed && ns != d->componentCount) return JPG_ERR_BAD_DATA;
    // Nothing of the scan is applied before the whole header is valid: a
    // refused SOS leaves the components' table choices of the scan before.
    JpgDecCompInfo* comps[4];
    int32_t dcIds[4], acIds[4];
    for (int i = 0; i < ns; ++i) {
        uint8_t cid, tables;
        LUPEX_READ_BYTE(r, cid);
        LUPEX_READ_BYTE(r, tables);
        JpgDecCompInfo* c = nullptr;
        for (int j = 0; j < d->componentCount && !c; ++j)
            if (d->comp[j]->id == cid) c = d->comp[j];
        if (!c) return JPG_ERR_BAD_DATA;
        // A component may appear only once in a scan.
        for (int j = 0; j < i; ++j)
            if (comps[j] == c) return JPG_ERR_BAD_DATA;
        int32_t td = tables >> 4, ta = tables & 15;
        if (td >= d->tableLimit || ta >= d->tableLimit) return JPG_ERR_BAD_DATA;
        dcIds[i] = td;
        acIds[i] = ta;
        comps[i] = c;
    }
    uint8_t ss, se, ahal;
    LUPEX_READ_BYTE(r, ss);
    LUPEX_READ_BYTE(r, se);
    LUPEX_READ_BYTE(r, ahal);
    int32_t ah = ahal >> 4, al = ahal & 15;
    bool progressive = d->frameCode == 0xC2;
    if (progressive) {
        // In a progressive frame a scan carries either DC alone (Ss and Se both 0) or a band of AC
        // coefficients for a single component.
        if (se > 63 || ss > se || (ss == 0 && se != 0) || (ss > 0 && ns > 1) || ah > 13 || al > 13)
            return JPG_ERR_BAD_DATA;
    } else {
        // Sequential scans always carry the whole block; the decoder's Se
        // follows the DCT scale.
        ss = 0;
        se = uint8_t(kScaleLastIndex[d->scale]);
        ah = al = 0;
    }
    int32_t blocks = 0;
    for (int i = 0; i < ns; ++i) blocks += comps[i]->h * comps[i]->v;
    // The limit is for interleaved scans; a scan of one component has one block per MCU whatever
    // its factors.
    if (ns > 1 && blocks > kMaxScanBlocks) return JPG_ERR_BAD_DATA;
    // The tables the scan's blocks need must be defined by now.
    for (int i = 0; i < ns; ++i) {
        // A DC refinement scan reads plain bits, so it needs no Huffman table. A first DC scan
        // needs the DC table and an AC scan the AC table.
        bool needDc = !progressive || (ss == 0 && ah == 0);
        bool needAc = !progressive || ss > 0;
        if ((needDc && !d->dcDefined[dcIds[i]]) || (needAc && !d->acDefined[acIds[i]]))
            return JPG_ERR_BAD_DATA;
    }
    for (int i = 0; i < ns; ++i) {
        comps[i]->dcId = dcIds[i];
        comps[i]->acId = acIds[i];
    }
    // The reader takes the tables in force now, including null for undefined ids. A later DHT
    // changes the decoder's slots but not this scan's choice.
    for (int i = 0; i < 4; ++i) {
        r->dcTable[i] = d->dcDefined[i];
        r->acTable[i] = d->acDefined[i];
    }
    r->restartInterval = d->restartInterval;
    // Marks the current tables as taken. A table built at generation 0 is replaced, not rewritten,
    // by a DHT that arrives once this has become 1.
    ++d->tableGeneration;

    r->ss = ss;
    r->se = se;
    r->ah = ah;
    r->al = al;
    r->eobRun = 0;
    r->nextRestart = 0;
    // With an interval of 4, four MCUs bring the countdown to 0, and the restart is handled before
    // the fifth.
    r->restartCountdown = r->restartInterval;
    // For sequential frames the first scan decides the kind: fewer components than the frame has
    // means more scans must follow. Later scans leave it unchanged.
    bool first = !d->sosSeen;
    d->sosSeen = 1;
    if (progressive)
        d->scanKind = JPG_SCAN_PROGRESSIVE;
    else if (first)
        d->scanKind = ns < d->componentCount ? JPG_SCAN_MULTI : JPG_SCAN_SINGLE;

    d->scanNs = ns;
    for (int i = 0; i < 4; ++i) d->scanComp[i] = i < ns ? comps[i] : nullptr;
    if (d->scanKind == JPG_SCAN_SINGLE) {
        ApplyMainScanGeometry(d);
        // The header has been consumed, so this is the first bit of the entropy-coded data.
        r->scanStartBit = BitPosition(r);
        d->mcuX = d->mcuY = 0;
        for (int i = 0; i < ns; ++i) comps[i]->predictor = 0;
        d->state = kStateScanRead;
        *stop = true;
        return JPG_OK;
    }
    if (d->scanCount >= kMaxScans) return JPG_ERR_UNSUPPORTED;
    // stop stays false here, so ReadHeader goes on to the markers after this scan.
    return RegisterScan(d);
}

int32_t ReadDri(JpgDecContext* d) {
    JpgHufReader* r = d->reader;
    int32_t payload, value;
    if (int32_t s = ReadLength(r, &payload)) return s;
    if (payload != 2 || !ReadU16(r, &value)) return JPG_ERR_BAD_DATA;
    // Kept in the decoder and handed to the reader at the next SOS. Zero turns restart handling
    // off.
    d->restartInterval = value;
    return JPG_OK;
}

int32_t ReadDnl(JpgDecContext* d) {
    JpgHufReader* r = d->reader;
    int32_t payload, value;
    if (int32_t s = ReadLength(r, &payload)) return s;
    if (payload != 2 || !ReadU16(r, &value)) return JPG_ERR_BAD_DATA;
    // A DNL may only give the height of a frame that has none, and a frame
    // without one is refused: the frame's own height stands, as the file's
    // information reports it and as every caller sized its planes from it.
    return JPG_OK;
}

int32_t SkipSegment(JpgHufReader* r) {
    int32_t payload;
    if (int32_t s = ReadLength(r, &payload)) return s;
    return SkipBytes(r, payload) ? JPG_OK : JPG_ERR_BAD_DATA;
}

// C4 (DHT) and CC (arithmetic conditioning) share the SOF number range but are not frames, so they
// are left out.
bool IsUnsupportedFrame(int32_t code) {
    return code == 0xC3 || (code >= 0xC5 && code <= 0xCB) || (code >= 0xCD && code <= 0xCF);
}

}  // namespace

// Reads segments until a single scan is ready to decode, EOI completes the stream or something
// fails. JpgDecImage enters it again after a scan's last row, and the flags in the decoder carry
// over what was already seen.
int32_t ReadHeader(JpgDecContext* d) {
    JpgHufReader* r = d->reader;
    AlignToByte(r);
    if (!d->soiSeen) {
        // Bytes and markers before SOI are passed over. The restart interval is then reset, as it
        // belongs to one stream.
        for (int32_t code = 0; code != 0xD8;)
            if (!SearchMarker(r, &code)) return JPG_ERR_BAD_DATA;
        d->soiSeen = 1;
        d->restartInterval = 0;
    }
    for (;;) {
        // A marker met while decoding is still pending and is handled first. It must be cleared,
        // since the block decoders yield nothing while one is set.
        int32_t code = r->marker;
        if (!code && !SearchMarker(r, &code)) return JPG_ERR_BAD_DATA;
        r->marker = 0;
        int32_t status = JPG_OK;
        bool stop = false;
        if (code == 0xD8) {
            return JPG_ERR_BAD_DATA;
        } else if ((code >= 0xE0 && code <= 0xEF) || code == 0xFE) {
            status = SkipSegment(r);
        } else if (code == 0xDB) {
            status = ReadDqt(d);
        } else if (code == 0xC4) {
            status = ReadDht(d);
        } else if (code >= 0xC0 && code <= 0xC2) {
            status = ReadSof(d, code);
        } else if (code == 0xDD) {
            status = ReadDri(d);
        } else if (code == 0xDA) {
            status = ReadSos(d, &stop);
        } else if (code == 0xDC) {
            status = ReadDnl(d);
        } else if ((code >= 0xD0 && code <= 0xD7) || code == 0x01) {
            // RSTn between segments and TEM carry no length.
        } else if (code == 0xD9) {
            // EOI counts as the end only after a frame, both kinds of table and a scan; otherwise
            // the search continues.
            if (d->sofSeen && d->dqtSeen && d->dhtSeen && d->sosSeen) {
                d->state = kStateDone;
                return JPG_OK;
            }
        } else {
            if (IsUnsupportedFrame(code)) d->scanKind = JPG_SCAN_UNSUPPORTED;
            return JPG_ERR_UNSUPPORTED;
        }
        if (status != JPG_OK) return status;
        if (stop) return JPG_OK;
    }
}

// Sizes are rounded up. A 101 x 50 frame with 2x2 luma and 1x1 chroma gives chroma 51 x 25, 7 MCUs
// across and 4 down, first blocks 0, 4 and 5, and 6 blocks per MCU.
void ComputeFrameGeometry(JpgDecContext* d) {
    int32_t first = 0;
    for (int i = 0; i < d->componentCount; ++i) {
        JpgDecCompInfo* c = d->comp[i];
        c->width = int32_t((int64_t(d->width) * c->h + d->maxH - 1) / d->maxH);
        c->height = int32_t((int64_t(d->height) * c->v + d->maxV - 1) / d->maxV);
        c->firstBlock = first;
        first += c->h * c->v;
    }
    d->blocksPerMcu = first;
    d->mcusPerRow = (d->width + 8 * d->maxH - 1) / (8 * d->maxH);
    d->mcuRows = (d->height + 8 * d->maxV - 1) / (8 * d->maxV);
}

// Lists blocks in frame component order, each component row by row: 2x2 luma gives offsets (0,0),
// (8,0), (0,8), (8,8). ReadSof must have accepted the frame first.
void FillFrameBlockTable(JpgDecContext* d) {
    int32_t b = 0;
    for (int i = 0; i < d->componentCount; ++i) {
        JpgDecCompInfo* c = d->comp[i];
        for (int by = 0; by < c->v; ++by)
            for (int bx = 0; bx < c->h; ++bx) d->blocks[b++] = BlockPlace{c, 8 * bx, 8 * by};
    }
}

}  // namespace lupex::jpeg

// Builds the decoding table from the raw counts and symbols, which must be filled in beforehand.
// Any non-zero cls selects AC.
int32_t JpgDecSetHuffTable(JpgDecContext* d, int32_t id, int32_t cls) {
    using namespace lupex::jpeg;
    if (!d || id < 0 || id > 3) return JPG_ERR_BAD_ARGUMENT;
    const HuffmanTable*& slot = cls ? d->acDefined[id] : d->dcDefined[id];
    // A table no scan took yet is rebuilt in place; otherwise the scans keep
    // the one in force at their SOS and a new one is made.
    HuffmanTable* t = const_cast<HuffmanTable*>(slot);
    if (!t || t->generation != d->tableGeneration) {
        t = d->allocator.Array<HuffmanTable>(1);
        if (!t) return JPG_ERR_NO_MEMORY;
        // Linked into the decoder's list before the build, so the table stays reachable even if
        // the build fails.
        t->next = d->tables;
        d->tables = t;
    }
    t->generation = d->tableGeneration;
    int32_t status = BuildHuffmanTable(cls ? d->acRaw[id] : d->dcRaw[id], t);
    // A failed build leaves the slot null, so ReadSos refuses a scan that needs this table.
    slot = status == JPG_OK ? t : nullptr;
    return status;
}
