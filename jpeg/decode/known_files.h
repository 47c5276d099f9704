// Fixes for particular stored files whose headers mislead the parser.
#pragma once

#include "jpeg/decode/decoder_context.h"

namespace lupex::jpeg {

// Runs after the header has been read; the stream position is unchanged.
void ApplyKnownFileFixups(JpgDecContext* d);

}  // namespace lupex::jpeg
