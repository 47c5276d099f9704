// Huffman coding of one block with the non-zero mask of byte shuffles.
#include "jpeg/encode/enc_entropy_vector.h"

namespace lupex::jpeg {

int32_t EncodeBlockSse42(JpgHufWriter* w, const int16_t* block, JpgEncCompInfo* c) {
    return EncodeBlockBody<VectorZigzag>(w, block, c);
}

}  // namespace lupex::jpeg
