# Build helpers shared by every subsystem.
#
# Each subsystem folder calls lupex_library(<name> SOURCES ... [AVX2_SOURCES ...]
# [EXPORTS <list file>]) once. Its sources become an object library; the objects of
# every enabled subsystem are linked into libLupex.so (hidden visibility, only the
# LUPEX_API names exported) and into the static lupex_internal used by unit tests.

set(LUPEX_LIB_FLAGS
    -fvisibility=hidden -fvisibility-inlines-hidden -ffp-contract=off
    -msse4.2 -mpopcnt -fno-exceptions -fno-rtti
    -Wall -Wextra -Wno-unused-parameter)
set(LUPEX_AVX2_FLAGS -mavx2 -mfma -mbmi -mbmi2)

define_property(GLOBAL PROPERTY LUPEX_OBJECT_LIBS BRIEF_DOCS "object libraries" FULL_DOCS "x")
define_property(GLOBAL PROPERTY LUPEX_EXPORT_LISTS BRIEF_DOCS "export lists" FULL_DOCS "x")
set_property(GLOBAL PROPERTY LUPEX_OBJECT_LIBS "")
set_property(GLOBAL PROPERTY LUPEX_EXPORT_LISTS "")

function(lupex_library name)
    cmake_parse_arguments(ARG "" "EXPORTS" "SOURCES;AVX2_SOURCES" ${ARGN})
    set(target lupex_${name})
    add_library(${target} OBJECT ${ARG_SOURCES} ${ARG_AVX2_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}
                               ${PROJECT_SOURCE_DIR}/shim/android/include)
    target_compile_options(${target} PRIVATE ${LUPEX_LIB_FLAGS})
    if(ARG_AVX2_SOURCES)
        set_source_files_properties(${ARG_AVX2_SOURCES} TARGET_DIRECTORY ${target}
                                    PROPERTIES COMPILE_OPTIONS "${LUPEX_AVX2_FLAGS}")
    endif()
    target_compile_definitions(${target} PRIVATE LUPEX_BUILDING_LIBRARY=1)
    set_property(GLOBAL APPEND PROPERTY LUPEX_OBJECT_LIBS ${target})
    if(ARG_EXPORTS)
        lupex_export_list(${CMAKE_CURRENT_SOURCE_DIR}/${ARG_EXPORTS})
    endif()
endfunction()

# Adds a file of exported names (one per line, '#' starts a comment). Generated
# lists are added the same way with their path in the build tree.
function(lupex_export_list file)
    set_property(GLOBAL APPEND PROPERTY LUPEX_EXPORT_LISTS ${file})
endfunction()

# Generates a list of exported names from an X-macro table: the table is run
# through the preprocessor with <macro>(name, ...) expanding to the bare name.
function(lupex_export_table table macro out)
    set(gen ${CMAKE_CURRENT_BINARY_DIR}/${out})
    add_custom_command(
        OUTPUT ${gen}
        COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DTABLE=${table}
                -DMACRO=${macro} -DOUT=${gen} -DINC=${PROJECT_SOURCE_DIR}
                -P ${PROJECT_SOURCE_DIR}/cmake/ExportTable.cmake
        DEPENDS ${table} ${PROJECT_SOURCE_DIR}/cmake/ExportTable.cmake
        COMMENT "Listing exported names of ${table}")
    string(MAKE_C_IDENTIFIER ${out} tname)
    add_custom_target(gen_${tname} ALL DEPENDS ${gen})
    lupex_export_list(${gen})
endfunction()

function(lupex_finish_library)
    get_property(objlibs GLOBAL PROPERTY LUPEX_OBJECT_LIBS)
    set(objs "")
    foreach(lib IN LISTS objlibs)
        list(APPEND objs $<TARGET_OBJECTS:${lib}>)
    endforeach()
    add_library(Lupex SHARED ${objs} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(Lupex PRIVATE log pthread m)
    if(NOT LUPEX_BUILD_FUZZ)
        # clang does not link its sanitizer runtimes into shared objects.
        target_link_options(Lupex PRIVATE -Wl,--no-undefined -Wl,-z,defs)
    endif()
    set_target_properties(Lupex PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN"
                                           CXX_VISIBILITY_PRESET hidden)
    add_library(lupex_internal STATIC ${objs} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(lupex_internal PUBLIC log pthread m)
    target_include_directories(lupex_internal PUBLIC ${PROJECT_SOURCE_DIR}
                               ${PROJECT_SOURCE_DIR}/shim/android/include)
endfunction()
