// Internal constant tables of the encoder (the exported ones are declared in
// jpeg/encoder.h).
#pragma once

#include <cstdint>

#include "jpeg/encoder.h"

namespace lupex::jpeg {

// jpg_yuv_tbl entry of a type whose sampling mode comes from the creation record.
inline constexpr uint8_t kSamplingFromParam = 0xFF;

}  // namespace lupex::jpeg
