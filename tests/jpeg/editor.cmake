# Lossless editor tests (included by tests/jpeg/CMakeLists.txt).
lupex_test(jpeg_editor_tests LABEL jpeg SIMD_LEVELS
    SOURCES
        jpeg_test_util.cpp
        reference_coefficients.cpp
        edit/edit_test_util.cpp
        encode/enc_test_util.cpp
        edit/editor_jpegtran_test.cpp
        edit/editor_pixels_test.cpp
        edit/editor_component_test.cpp
        edit/dct_transform_test.cpp
    LIBS turbojpeg jpeg)

lupex_fuzz(jpeg_editor_fuzz
    SOURCES edit/fuzz_editor.cpp
    SEEDS ${PROJECT_SOURCE_DIR}/tests/data/jpeg/seeds ${PROJECT_SOURCE_DIR}/tests/data/jpeg/editor_seeds
    SECONDS 60)
