# Lossless editor tests (included by tests/jpeg/CMakeLists.txt).
lupex_test(jpeg_editor_tests LABEL jpeg
    SOURCES
        jpeg_test_util.cpp
        reference_coefficients.cpp
        edit/edit_test_util.cpp
        encode/enc_test_util.cpp
        edit/editor_jpegtran_test.cpp
        edit/editor_pixels_test.cpp
        edit/editor_component_test.cpp
    LIBS turbojpeg jpeg)
