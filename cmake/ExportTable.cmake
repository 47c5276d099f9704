cmake_minimum_required(VERSION 3.25)
# Runs an X-macro table through the preprocessor and writes the names it lists.
# Each row K(name, ...) becomes the line "LUPEX_EXPORT_NAME name".
file(WRITE ${OUT}.in "#define ${MACRO}(name, ...) LUPEX_EXPORT_NAME name\n#include \"${TABLE}\"\n")
string(REPLACE ":" ";" inc_dirs "${INC}")
list(TRANSFORM inc_dirs PREPEND -I)
execute_process(COMMAND ${CXX} -E -P -x c++ ${inc_dirs} ${OUT}.in
                OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "preprocessing ${TABLE} failed")
endif()
string(REGEX MATCHALL "LUPEX_EXPORT_NAME [A-Za-z_0-9]+" rows "${text}")
set(names "")
foreach(row IN LISTS rows)
    string(REPLACE "LUPEX_EXPORT_NAME " "" n "${row}")
    string(APPEND names "${n}\n")
endforeach()
file(WRITE ${OUT}.tmp "${names}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.tmp ${OUT})
