// The decoder's side of random-access index tables: installing one made by
// an encoder, sizing one by a memory budget, and handing a complete one out.
#pragma once

#include "jpeg/decode/decoder_context.h"

namespace lupex::jpeg {

// MCU rows a decoder's index has room for when it is made; it grows as the
// decoding reaches further rows, so a frame's declared size alone never
// sizes it.
inline constexpr int32_t kIndexRowsAtStart = 4;

// JpgDecSetIndexInfo: 0x8001 for a null table; 0x8008 for progressive and
// multi-scan files or a block that does not fit this frame (the index in
// place stays).
int32_t SetIndexInfo(JpgDecContext* d, const JpgIndexTableRef* ref);
// JpgDecSetIndexByMemorySize; ignored for progressive and multi-scan files.
int32_t SetIndexByMemorySize(JpgDecContext* d, int32_t budget);
// The finer table when complete, else the main one when complete; 0x8040.
int32_t GetIndexTable(const JpgDecContext* d, JpgIndexTableRef* out);

}  // namespace lupex::jpeg
