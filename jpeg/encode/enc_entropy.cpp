// Huffman coding of one block: the scalar form, the choice among the forms,
// and the exported entry.
#include "jpeg/encode/enc_entropy_coder.h"
#include "platform/cpu_features.h"

namespace lupex::jpeg {
namespace {

// The non-zero coefficients found one by one in zigzag order.
struct ScalarZigzag {
    static uint64_t NonZero(const int16_t* block) {
        uint64_t mask = 0;
        for (int k = 0; k < 64; ++k)
            if (block[kNaturalOrder[k]]) mask |= uint64_t(1) << k;
        return mask;
    }
};

}  // namespace

int32_t EncodeBlockScalar(JpgHufWriter* w, const int16_t* block, JpgEncCompInfo* c) {
    return EncodeBlockBody<ScalarZigzag>(w, block, c);
}

EncBlockFn SelectEncodeBlock() {
    static const EncBlockFn selected =
        platform::PickForLevel<EncBlockFn>(EncodeBlockScalar, EncodeBlockSse42, EncodeBlockAvx2);
    return selected;
}

}  // namespace lupex::jpeg

int32_t JpgEncBlock(JpgHufWriter* w, int16_t block[64], JpgEncCompInfo* c) {
    if (!w || !block || !c) return JPG_ERR_BAD_ARGUMENT;
    return lupex::jpeg::SelectEncodeBlock()(w, block, c);
}
