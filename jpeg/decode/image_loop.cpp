// The image loop (a state machine on the decoder's state word) and the
// layers behind ojlJpgDecoderReadMCUs.
#include "jpeg/decode/decoder_context.h"

using namespace lupex::jpeg;

namespace {

// Progress after `done` of `total` rows; a non-zero answer aborts.
bool Cancelled(const JpgDecContext* d, int64_t done, int64_t total) {
    // The callback gets a whole percentage, so 3 of 8 rows reports 37. The product is taken in 64
    // bits, which keeps large row counts from overflowing.
    if (!d->progress.callback || total <= 0) return false;
    return d->progress.callback(int32_t(done * 100 / total), d->progress.user) != 0;
}

// Decodes the MCU rows that cover the requested lines, starting at mcuY, so successive calls
// continue down the scan. mcuY is the row within the scan, while row restarts at 0 in each call
// and places the output.
int32_t DecodeScanRows(JpgDecContext* d, int32_t lines) {
    if (d->mcuY >= d->scanMcuRows) {
        d->state = kStateHeader;
        return JPG_OK;
    }
    int32_t scanV = d->scanNs == 1 ? d->scanComp[0]->v : d->maxV;
    int64_t denominator = int64_t(d->maxV) * d->scanMcuHeight;
    // Rounded up, so part of an MCU row counts as a whole one: 20 lines with maxV and scanV of 2
    // and an MCU height of 16 give (40 + 31) / 32 = 2 rows.
    int64_t due = (int64_t(lines) * scanV + denominator - 1) / denominator;
    McuFn mcu = d->ops.mcu[d->outputKind & 3];
    for (int64_t row = 0; row < due; ++row) {
        for (int32_t x = 0; x < d->scanMcusPerRow; ++x) {
            d->mcuX = x;
            // Must come before the MCU is decoded: JpgDecIdxUpdate stores the bit position and
            // predictors that the MCU starts from.
            d->ops.idxUpdate(d);
            if (int32_t status = mcu(d, x, int32_t(row))) return status;
        }
        d->mcuX = 0;
        if (++d->mcuY >= d->scanMcuRows) {
            d->state = kStateHeader;
            return JPG_OK;
        }
        if (Cancelled(d, row + 1, due)) return JPG_ERR_ABORTED;
    }
    return JPG_OK;
}

int32_t DecodeAllScansRows(JpgDecContext* d, int32_t lines) {
    if (int32_t status = CatchUpScans(d, d->mcuY)) return status;
    int64_t mcuHeight = 8 * int64_t(d->maxV);
    int64_t n = (lines + mcuHeight - 1) / mcuHeight;
    for (int64_t i = 0; i < n && d->mcuY < d->mcuRows; ++i) {
        if (int32_t status = DecodeFrameRow(d)) return status;
        for (int32_t x = 0; x < d->mcusPerRow; ++x) {
            d->mcuX = x;
            d->ops.pOutYCbCr(d, x, int32_t(i));
        }
        d->mcuX = 0;
        if (Cancelled(d, i, n)) return JPG_ERR_ABORTED;
        ++d->mcuY;
    }
    return JPG_OK;
}

}  // namespace

int32_t JpgDecImage(JpgDecContext* d, int32_t, int32_t lines) {
    if (!d) return JPG_ERR_BAD_ARGUMENT;
    for (;;) {
        switch (d->state) {
            case kStateHeader:
                if (int32_t status = d->ops.readHeader(d)) return status;
                break;
            case kStateScanRead:
                d->state = kStateScanning;
                break;
            case kStateScanning:
                if (int32_t status = DecodeScanRows(d, lines)) return status;
                // Still scanning means the requested rows are out and more remain. After the last
                // row the state is back at the header, and the markers behind the scan are read in
                // this same call.
                if (d->state == kStateScanning) return JPG_OK;
                break;
            case kStateDone:
                return JPG_OK;
            case kStateAllScans:
                return DecodeAllScansRows(d, lines);
            default:
                return JPG_ERR_BAD_DATA;
        }
    }
}

int32_t JpgDecStreamLayer(JpgDecContext* d, JpgReadRequest* request) {
    if (!d || !request) return JPG_ERR_BAD_ARGUMENT;
    request->count = 0;
    request->output = d;
    return JPG_OK;
}

int32_t JpgDecDataLayer(JpgDecContext* d, JpgReadRequest* request) {
    if (!d || !request || request->kind < 0 || request->kind > 2) return JPG_ERR_BAD_ARGUMENT;
    McuFn mcu = d->ops.mcu[request->kind];
    // x and row count from the request's first MCU, not from the image edge. Starting at mcuX 5 of
    // 8, five MCUs go to x 0, 1, 2 of row 0 and then x 0, 1 of row 1.
    int32_t x = 0, row = 0;
    for (int32_t i = 0; i < request->count; ++i) {
        d->ops.idxUpdate(d);
        if (int32_t status = mcu(d, x, row)) return status;
        ++x;
        if (++d->mcuX >= d->scanMcusPerRow) {
            d->mcuX = 0;
            ++d->mcuY;
            x = 0;
            ++row;
        }
    }
    return JPG_OK;
}

namespace lupex::jpeg {

int32_t RgbMcu(JpgDecContext*, int32_t, int32_t) {
    return JPG_OK;
}

}  // namespace lupex::jpeg
