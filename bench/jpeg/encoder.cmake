# JPEG encoder benchmark (included by bench/jpeg/CMakeLists.txt).
lupex_bench(jpeg_encode_bench SOURCES enc_bench.cpp LIBS turbojpeg)
