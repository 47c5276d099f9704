# Colour converter and line converters: sources relative to imaging/.
set(LUPEX_IMAGING_CC_SOURCES
    line_conv.cpp
    line_conv_palette.cpp
    line_conv_table.cpp
    line_conv_vector_sse.cpp
    cc_converter.cpp
    cc_pixel_format.cpp
)
set(LUPEX_IMAGING_CC_AVX2_SOURCES "")
