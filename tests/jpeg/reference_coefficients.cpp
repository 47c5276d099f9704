// The reference DCT coefficients of a file, read by the system libjpeg.
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "jpeg/jpeg_test_util.h"

namespace lupex::test {

// The coefficients are the quantised values stored in the file; no dequantisation or inverse
// transform takes place.
Coefficients ReferenceCoefficients(const std::vector<uint8_t>& jpeg) {
    Coefficients c;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The standard error handler exits the process on a fatal error, so the input must be a file
    // that libjpeg can read.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), (unsigned long)jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
    c.count = cinfo.num_components;
    for (int i = 0; i < c.count; ++i) {
        jpeg_component_info* comp = &cinfo.comp_info[i];
        // Counts the blocks that the component's samples need, without those that only fill up an
        // MCU, which matches OurCoefficients.
        c.blocksWide[i] = int(comp->width_in_blocks);
        c.blocksHigh[i] = int(comp->height_in_blocks);
        c.blocks[i].resize(size_t(c.blocksWide[i]) * c.blocksHigh[i] * 64);
        for (int r = 0; r < c.blocksHigh[i]; ++r) {
            JBLOCKARRAY rows = (*cinfo.mem->access_virt_barray)((j_common_ptr)&cinfo, arrays[i],
                                                                JDIMENSION(r), 1, FALSE);
            for (int col = 0; col < c.blocksWide[i]; ++col)
                for (int k = 0; k < 64; ++k)
                    c.blocks[i][(size_t(r) * c.blocksWide[i] + col) * 64 + k] = rows[0][col][k];
        }
    }
    // The arrays belong to cinfo and are released here, so the copying has to be finished by now.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return c;
}

}  // namespace lupex::test
