// The exported block decoders, restart-marker handling and the restart
// state of a repositioned reader.
#include <cstring>

#include "jpeg/decode/block_decoder.h"
#include "jpeg/decode/decoder_context.h"

namespace lupex::jpeg {
namespace {

// Runs one block decoder on a reader's accumulator; a block that used bits
// beyond a marker leaves that marker pending.
template <class Decode>
int32_t RunBlock(JpgHufReader* r, Decode decode) {
    if (r->marker) return JPG_OK;
    BitState s(r);
    int32_t status = decode(s);
    s.Store();
    if (s.Overran()) MakeMarkerPending(r);
    return status;
}

inline bool IsRst(int32_t code) {
    return code >= 0xD0 && code <= 0xD7;
}

}  // namespace

void SetRestartStateForMcu(JpgHufReader* r, int64_t m) {
    int32_t interval = r->restartInterval;
    if (interval <= 0) return;
    if (m <= 0) {
        r->nextRestart = 0;
        r->restartCountdown = interval;
        return;
    }
    r->nextRestart = int32_t(((m - 1) / interval) & 7);
    int32_t rem = int32_t(m % interval);
    r->restartCountdown = rem == 0 ? 0 : interval - rem;
}

}  // namespace lupex::jpeg

using namespace lupex::jpeg;

int32_t JpgDecBlock(JpgHufReader* r, int16_t coef[64], JpgDecCompInfo* c) {
    if (!r || !coef || !c) return JPG_ERR_BAD_ARGUMENT;
    const HuffmanTable* dc = r->dcTable[c->dcId & 3];
    const HuffmanTable* ac = r->acTable[c->acId & 3];
    if (!dc || !ac) return JPG_ERR_BAD_DATA;
    return RunBlock(r,
                    [&](BitState& s) { return DecodeSequentialBlock(s, coef, c, dc, ac, r->se); });
}

int32_t JpgDecBlockDCFirst(JpgHufReader* r, int16_t coef[64], JpgDecCompInfo* c) {
    if (!r || !coef || !c) return JPG_ERR_BAD_ARGUMENT;
    if (!r->dcTable[c->dcId & 3]) return JPG_ERR_BAD_DATA;
    return RunBlock(r, [&](BitState& s) { return DecodeDcFirst(s, coef, c, r); });
}

int32_t JpgDecBlockDCRefine(JpgHufReader* r, int16_t coef[64], JpgDecCompInfo* c) {
    if (!r || !coef || !c) return JPG_ERR_BAD_ARGUMENT;
    return RunBlock(r, [&](BitState& s) { return DecodeDcRefine(s, coef, c, r); });
}

int32_t JpgDecBlockACFirst(JpgHufReader* r, int16_t coef[64], JpgDecCompInfo* c) {
    if (!r || !coef || !c) return JPG_ERR_BAD_ARGUMENT;
    if (!r->acTable[c->acId & 3]) return JPG_ERR_BAD_DATA;
    return RunBlock(r, [&](BitState& s) { return DecodeAcFirst(s, coef, c, r); });
}

int32_t JpgDecBlockACRefine(JpgHufReader* r, int16_t coef[64], JpgDecCompInfo* c) {
    if (!r || !coef || !c) return JPG_ERR_BAD_ARGUMENT;
    if (!r->acTable[c->acId & 3]) return JPG_ERR_BAD_DATA;
    return RunBlock(r, [&](BitState& s) { return DecodeAcRefine(s, coef, c, r); });
}

// Resynchronisation: the expected RSTn is consumed; a marker one or two
// numbers ahead stays pending (the intervals in between decode as empty); one
// or two behind is a duplicate, dropped with the data after it; any other
// RSTn counts as the expected one; other markers stay pending.
int32_t JpgDecRestart(JpgDecContext* d) {
    if (!d) return JPG_ERR_BAD_ARGUMENT;
    JpgHufReader* r = ScanReader(d);
    AlignToByte(r);
    bool found = true;
    if (!r->marker) {
        int32_t code;
        found = SearchMarker(r, &code);
        r->marker = found ? code : 0;
    }
    while (found) {
        int32_t code = r->marker;
        if (code < 0xC0) {
            r->marker = 0;
        } else if (IsRst(code)) {
            int32_t ahead = (code - 0xD0 - r->nextRestart) & 7;
            if (ahead == 0) {
                r->marker = 0;
                r->nextRestart = (r->nextRestart + 1) & 7;
                break;
            }
            if (ahead <= 2) {
                r->nextRestart = (r->nextRestart + 1) & 7;
                break;
            }
            if (ahead >= 6) {
                r->marker = 0;  // an earlier marker again: search on
            } else {
                r->marker = 0;
                r->nextRestart = (r->nextRestart + 1) & 7;
                break;
            }
        } else {
            r->nextRestart = (r->nextRestart + 1) & 7;
            break;
        }
        int32_t next;
        found = SearchMarker(r, &next);
        r->marker = found ? next : 0;
    }
    if (d->currentScan) {
        for (int i = 0; i < d->currentScan->ns; ++i) d->currentScan->components[i].predictor = 0;
    } else {
        for (int i = 0; i < d->scanNs; ++i) d->scanComp[i]->predictor = 0;
    }
    r->eobRun = 0;
    r->restartCountdown = r->restartInterval;
    return JPG_OK;
}
