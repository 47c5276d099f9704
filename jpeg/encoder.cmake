# The JPEG encoder: object, tables and header, encoding loop, forward
# transform, index tables and strip joining; the encoder component when the
# image library is built. Included by jpeg/CMakeLists.txt after lupex_jpeg.
set(LUPEX_JPEG_ENCODER_SOURCES
    encoder.cpp
    enc_bitwriter.cpp
    enc_entropy.cpp
    enc_fdct_sse.cpp
    enc_header.cpp
    enc_huffman.cpp
    enc_index.cpp
    enc_mcu.cpp
    enc_quant.cpp
    enc_rgb.cpp
    enc_source.cpp
    enc_tables.cpp
)
set(LUPEX_JPEG_ENCODER_AVX2_SOURCES enc_entropy_avx2.cpp enc_fdct_avx2.cpp)
lupex_export_list(${CMAKE_CURRENT_LIST_DIR}/encoder.exports.list)
if("imaging" IN_LIST LUPEX_SUBSYSTEMS)
    list(APPEND LUPEX_JPEG_ENCODER_SOURCES encoder_component.cpp)
    lupex_export_list(${CMAKE_CURRENT_LIST_DIR}/encoder_component.exports.list)
endif()
target_sources(lupex_jpeg PRIVATE ${LUPEX_JPEG_ENCODER_SOURCES} ${LUPEX_JPEG_ENCODER_AVX2_SOURCES})
if(LUPEX_JPEG_ENCODER_AVX2_SOURCES)
    set_source_files_properties(${LUPEX_JPEG_ENCODER_AVX2_SOURCES} TARGET_DIRECTORY lupex_jpeg
                                PROPERTIES COMPILE_OPTIONS "${LUPEX_AVX2_FLAGS}")
endif()
