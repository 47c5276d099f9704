cmake_minimum_required(VERSION 3.25)
# A user's view of the library: installs the build into a scratch prefix, builds
# the README's C example as a consumer project would (pkg-config, the installed
# headers and library only) and runs it on a JPEG file.
set(prefix ${OUT}/prefix)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

# The first fenced C block of the README.
file(READ ${SRC}/README.md readme)
string(FIND "${readme}" "```c\n" start)
if(start LESS 0)
    message(FATAL_ERROR "README.md has no C example")
endif()
math(EXPR start "${start} + 5")
string(SUBSTRING "${readme}" ${start} -1 rest)
string(FIND "${rest}" "```" stop)
string(SUBSTRING "${rest}" 0 ${stop} example)
file(WRITE ${OUT}/example.c "${example}")

file(GLOB pc_dirs ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
string(REPLACE ";" ":" pc_path "${pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "${pc_path}")
execute_process(COMMAND pkg-config --cflags --libs lupex
                RESULT_VARIABLE rc OUTPUT_VARIABLE flags ERROR_VARIABLE err
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config cannot find the installed lupex.pc:\n${err}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
string(REGEX MATCH "-L[^ ;]+" libdir_flag "${flags}")
string(SUBSTRING "${libdir_flag}" 2 -1 libdir)
execute_process(COMMAND ${CC} -std=c11 -pedantic -Werror -Wall -Wextra ${OUT}/example.c -o ${OUT}/example
                        ${flags} -Wl,-rpath,${libdir}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the README example does not build against the installed library:\n${out}")
endif()
execute_process(COMMAND ${OUT}/example ${INPUT} ${OUT}/out.jpg
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT}/out.jpg)
    message(FATAL_ERROR "the README example failed (${rc}):\n${out}")
endif()
file(SIZE ${OUT}/out.jpg size)
message(STATUS "README example: ${out} (${size} bytes written)")
