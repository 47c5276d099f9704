#include <gtest/gtest.h>
#include "platform/platform.h"
extern "C" void* MMemAlloc(MMemHandle, int32_t);
TEST(Memory, Alloc) { void* p = MMemAlloc(nullptr, 4); EXPECT_NE(p, nullptr); free(p); }
