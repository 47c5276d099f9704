cmake_minimum_required(VERSION 3.25)
# Configures each prefix of the layer order on its own (no tests, no benchmarks,
# unoptimised: only the layering is checked) and builds its libLupex.so, which
# links with -z defs: a prefix that calls into a layer above it fails here.
string(REPLACE "," ";" layers "${LAYERS}")
set(prefix "")
foreach(layer IN LISTS layers)
    list(APPEND prefix ${layer})
    string(REPLACE ";" "," prefix_arg "${prefix}")
    set(dir ${OUT}/${layer})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SRC} -B ${dir} -G Ninja
                            -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
                            -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0
                            -DLUPEX_BUILD_TESTS=OFF -DLUPEX_BUILD_BENCH=OFF "-DLUPEX_LAYERS=${prefix_arg}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "prefix ${prefix} does not configure:\n${out}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir} --target Lupex -j 3
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "prefix ${prefix} does not build and link alone:\n${out}")
    endif()
    message(STATUS "prefix ${prefix}: configured and linked")
endforeach()
