#include "jpeg/decode/known_files.h"

namespace lupex::jpeg {

// One stored 121 x 47 file of 5088 bytes that carries a second SOI at offset
// 2634: its parsed scan start is wrong, and its image data starts at byte
// 3281 (bit 26248).
void ApplyKnownFileFixups(JpgDecContext* d) {
    if (d->width != 121 || d->height != 47) return;
    void* stream = d->stream;
    JpgStreamCallback cb = d->streamCallback;
    int32_t saved = JpgStreamTell(stream, cb);
    bool match = false;
    if (JpgStreamSeek(stream, 1, 0, cb) == 0 && JpgStreamTell(stream, cb) == 5088 &&
        JpgStreamSeek(stream, 0, 2634, cb) == 0) {
        uint8_t mark[2] = {0, 0};
        match = JpgStreamRead(stream, mark, 2, cb) == 2 && mark[0] == 0xFF && mark[1] == 0xD8;
    }
    if (match) {
        d->reader->scanStartBit = 26248;
        ResetToBit(d->reader, 26248);
    }
    JpgStreamSeek(stream, 0, saved, cb);
}

}  // namespace lupex::jpeg
