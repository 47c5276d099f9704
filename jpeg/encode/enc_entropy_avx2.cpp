// Huffman coding of one block compiled for AVX2 machines, whose BMI1 and
// BMI2 give single-instruction variable shifts and bit scans.
#include "jpeg/encode/enc_entropy_vector.h"

namespace lupex::jpeg {

int32_t EncodeBlockAvx2(JpgHufWriter* w, const int16_t* block, JpgEncCompInfo* c) {
    return EncodeBlockBody<VectorZigzag>(w, block, c);
}

}  // namespace lupex::jpeg
