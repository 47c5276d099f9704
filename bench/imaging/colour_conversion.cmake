# Line converters against OpenCV's cvtColor and applyColorMap on the same rows.
find_package(OpenCV REQUIRED COMPONENTS core imgproc)
lupex_bench(imaging_cc_bench SOURCES cc_line_conv_bench.cpp LIBS opencv_core opencv_imgproc)
