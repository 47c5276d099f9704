// Huffman coding of one block: the exported entry and the baseline form.
#include "jpeg/encode/enc_entropy_impl.h"

namespace lupex::jpeg {

int32_t EncodeBlock(JpgHufWriter* w, const int16_t* block, JpgEncCompInfo* c) {
    return EncodeBlockBody(w, block, c);
}

EncBlockFn SelectEncodeBlock() {
    static const EncBlockFn selected =
        platform::PickForLevel<EncBlockFn>(EncodeBlock, nullptr, EncodeBlockAvx2);
    return selected;
}

}  // namespace lupex::jpeg

int32_t JpgEncBlock(JpgHufWriter* w, int16_t block[64], JpgEncCompInfo* c) {
    if (!w || !block || !c) return JPG_ERR_BAD_ARGUMENT;
    return lupex::jpeg::EncodeBlock(w, block, c);
}
