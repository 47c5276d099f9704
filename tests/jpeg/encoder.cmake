# JPEG encoder tests (included by tests/jpeg/CMakeLists.txt).
set(enc_test_sources
    jpeg_test_util.cpp
    reference_coefficients.cpp
    encode/enc_test_util.cpp
    encode/enc_simd_test.cpp
    encode/enc_stream_test.cpp
    encode/enc_entropy_test.cpp
    encode/enc_object_test.cpp
    encode/enc_index_test.cpp
    encode/enc_strip_test.cpp
    encode/enc_transcode_test.cpp)
if("imaging" IN_LIST LUPEX_SUBSYSTEMS)
    list(APPEND enc_test_sources encode/enc_component_test.cpp)
endif()
lupex_test(jpeg_encoder_tests LABEL jpeg SIMD_LEVELS SOURCES ${enc_test_sources} LIBS turbojpeg jpeg)
# The vector tests include the coder's internal header: the library's baseline ISA.
set_source_files_properties(encode/enc_simd_test.cpp PROPERTIES COMPILE_OPTIONS "-msse4.2;-mpopcnt")
lupex_fuzz(jpeg_attach_fuzz SOURCES encode/enc_attach_fuzz.cpp SECONDS 60)
