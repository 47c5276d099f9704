// Geometry of a scan: its MCU grid and the place of every block of its MCU.
#pragma once

#include "jpeg/decode/decoder_context.h"

namespace lupex::jpeg {

// The single scan of a sequential file, from d->scanNs and d->scanComp.
void ApplyMainScanGeometry(JpgDecContext* d);
// A registered scan of a progressive or multi-scan file.
void ApplyScanGeometry(JpgDecContext* d, Scan* s);

}  // namespace lupex::jpeg
