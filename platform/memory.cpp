#include "platform/platform.h"
#include <stdlib.h>
LUPEX_API void* MMemAlloc(MMemHandle h, int32_t size);
void* MMemAlloc(MMemHandle h, int32_t size) { return size >= 0 ? malloc((size_t)size) : nullptr; }
