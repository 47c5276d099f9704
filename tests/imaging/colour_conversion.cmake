# Line converters and the colour converter. OpenCV (libopencv-dev) is the
# oracle of the pixel layouts, Pillow (/usr/bin/python3) of palette expansion.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)

lupex_test(imaging_line_conv_tests LABEL imaging SIMD_LEVELS
    SOURCES
        lines/line_conv_test.cpp
        lines/line_conv_oracle_test.cpp
    LIBS opencv_core opencv_imgproc opencv_imgcodecs
)

# Post-processor creation is counted through the cache tests' --wrap seam.
lupex_test(imaging_cc_tests LABEL imaging
    SOURCES
        lines/cc_converter_test.cpp
        mpp_counter.cpp
    LIBS -Wl,--wrap=MPPCreate -Wl,--wrap=MPPDestroy
)

# Any pair, options, palette, width and mode over exactly sized rows.
lupex_fuzz(imaging_line_conv_fuzz SOURCES lines/cc_line_conv_fuzz.cpp SECONDS 30)
