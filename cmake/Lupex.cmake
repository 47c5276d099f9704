# Build helpers shared by every subsystem.
#
# The library is built in layers, each standing only on the layers below it:
#
#   platform -> convert -> imaging_base -> codecs -> imaging_roads -> engine -> frontend
#
# (imaging_base: bitmaps, colour ids, the codec contract, the colour and line
# converters, depth and status arithmetic; codecs: jpeg/ and gif/, which call the
# base back; imaging_roads: codec objects, loads, saves and strip joining, which
# reach the codecs through the component tables.) A layer may name the lower
# layers it uses (DEPENDS); by default it uses all of them.
#
# Each subsystem folder calls
#   lupex_library(<name> [LAYER <layer>] [DEPENDS <layers>...] SOURCES ...
#                 [AVX2_SOURCES ...] [EXPORTS <list file>...] [SHARED_HEADERS ...])
# once per library. Its sources become an object library lupex_<name>; the objects
# of every enabled layer are linked into libLupex.so (hidden visibility, only the
# LUPEX_API names exported) and into the static lupex_internal used by tests.
#
# Headers: the public C headers of folder <dir> live in include/<dir>/ with the
# exported-name lists; every other header is internal to its layer. SHARED_HEADERS
# (paths relative to the calling folder) are the internal C++ headers a layer
# offers to the layers above it. The build enforces this: a library compiles
# against a view of the tree (build/layers/<layer>/) holding its own layer's
# headers, the public headers of the layers it uses and their shared headers, and
# nothing else.

set(LUPEX_LIB_FLAGS
    -fvisibility=hidden -fvisibility-inlines-hidden -ffp-contract=off
    -msse4.2 -mpopcnt -fno-exceptions -fno-rtti
    -Wall -Wextra -Wno-unused-parameter)
# What the *_avx2.cpp objects are compiled for; platform/cpu_features.cpp checks
# exactly these before any of them runs.
set(LUPEX_AVX2_FLAGS -mavx2 -mfma -mbmi -mbmi2)

set(LUPEX_LAYER_ORDER platform convert imaging_base codecs imaging_roads engine frontend)

# The layer of a subsystem folder when its library does not name one.
function(lupex_default_layer dir out)
    if(dir STREQUAL "imaging")
        set(layer imaging_base)
    elseif(dir MATCHES "^(jpeg|gif)(/|$)")
        set(layer codecs)
    elseif(dir MATCHES "^engine(/|$)")
        set(layer engine)
    else()
        set(layer ${dir})
    endif()
    set(${out} ${layer} PARENT_SCOPE)
endfunction()

define_property(GLOBAL PROPERTY LUPEX_OBJECT_LIBS BRIEF_DOCS "object libraries" FULL_DOCS "x")
define_property(GLOBAL PROPERTY LUPEX_EXPORT_LISTS BRIEF_DOCS "export lists" FULL_DOCS "x")
define_property(GLOBAL PROPERTY LUPEX_PUBLIC_HEADERS BRIEF_DOCS "public headers" FULL_DOCS "x")
set_property(GLOBAL PROPERTY LUPEX_OBJECT_LIBS "")
set_property(GLOBAL PROPERTY LUPEX_EXPORT_LISTS "")
set_property(GLOBAL PROPERTY LUPEX_PUBLIC_HEADERS "")

function(lupex_library name)
    cmake_parse_arguments(ARG "" "LAYER" "SOURCES;AVX2_SOURCES;EXPORTS;DEPENDS;SHARED_HEADERS" ${ARGN})
    set(target lupex_${name})
    file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT ARG_LAYER)
        lupex_default_layer(${dir} ARG_LAYER)
    endif()
    list(FIND LUPEX_LAYER_ORDER ${ARG_LAYER} rank)
    if(rank LESS 0)
        message(FATAL_ERROR "${target}: unknown layer ${ARG_LAYER}")
    endif()
    if(NOT DEFINED ARG_DEPENDS)
        list(SUBLIST LUPEX_LAYER_ORDER 0 ${rank} ARG_DEPENDS)
    endif()
    foreach(dep IN LISTS ARG_DEPENDS)
        list(FIND LUPEX_LAYER_ORDER ${dep} dep_rank)
        if(dep_rank LESS 0 OR NOT dep_rank LESS rank)
            message(FATAL_ERROR "${target} (${ARG_LAYER}) may only use layers below it, not ${dep}")
        endif()
    endforeach()

    add_library(${target} OBJECT ${ARG_SOURCES} ${ARG_AVX2_SOURCES})
    target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/layers/${ARG_LAYER}
                               ${PROJECT_SOURCE_DIR}/shim/android/include)
    target_compile_options(${target} PRIVATE ${LUPEX_LIB_FLAGS})
    if(ARG_AVX2_SOURCES)
        set_source_files_properties(${ARG_AVX2_SOURCES} TARGET_DIRECTORY ${target}
                                    PROPERTIES COMPILE_OPTIONS "${LUPEX_AVX2_FLAGS}")
    endif()
    target_compile_definitions(${target} PRIVATE LUPEX_BUILDING_LIBRARY=1)

    # The folders whose headers belong to this library: those of its sources.
    set(folders "")
    foreach(src IN LISTS ARG_SOURCES ARG_AVX2_SOURCES)
        get_filename_component(abs ${src} ABSOLUTE)
        get_filename_component(folder ${abs} DIRECTORY)
        list(APPEND folders ${folder})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set(shared "")
    foreach(h IN LISTS ARG_SHARED_HEADERS)
        get_filename_component(abs ${h} ABSOLUTE)
        list(APPEND shared ${abs})
    endforeach()
    set_target_properties(${target} PROPERTIES
        LUPEX_LAYER ${ARG_LAYER} LUPEX_DEPENDS "${ARG_DEPENDS}" LUPEX_DIR ${dir}
        LUPEX_FOLDERS "${folders}" LUPEX_SHARED "${shared}")
    set_property(GLOBAL APPEND PROPERTY LUPEX_OBJECT_LIBS ${target})
    set_property(GLOBAL APPEND PROPERTY LUPEX_LAYER_LIBS_${ARG_LAYER} ${target})

    foreach(list_file IN LISTS ARG_EXPORTS)
        if(EXISTS ${PROJECT_SOURCE_DIR}/include/${dir}/${list_file})
            lupex_export_list(${PROJECT_SOURCE_DIR}/include/${dir}/${list_file})
        else()
            lupex_export_list(${CMAKE_CURRENT_SOURCE_DIR}/${list_file})
        endif()
    endforeach()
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
                -DMACRO=${macro} -DOUT=${gen}
                -DINC=${PROJECT_SOURCE_DIR}/include:${PROJECT_SOURCE_DIR}
                -P ${PROJECT_SOURCE_DIR}/cmake/ExportTable.cmake
        DEPENDS ${table} ${PROJECT_SOURCE_DIR}/cmake/ExportTable.cmake
        COMMENT "Listing exported names of ${table}")
    string(MAKE_C_IDENTIFIER ${out} tname)
    add_custom_target(gen_${tname} ALL DEPENDS ${gen})
    lupex_export_list(${gen})
endfunction()

# Links <file> into a view folder under its path relative to <base>.
function(lupex_view_link view base file)
    file(RELATIVE_PATH rel ${base} ${file})
    get_filename_component(parent ${view}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${file} ${view}/${rel} SYMBOLIC)
endfunction()

# Builds the header views of the layers, libLupex.so, lupex_internal and one
# shared library per prefix of the layer order (each linked with -z defs, so a
# call into a layer above fails the build).
function(lupex_finish_library)
    get_property(objlibs GLOBAL PROPERTY LUPEX_OBJECT_LIBS)

    # Public headers and shared headers of each layer.
    set(claimed_dirs "")
    foreach(layer IN LISTS LUPEX_LAYER_ORDER)
        set(public_${layer} "")
        set(shared_${layer} "")
        set(own_${layer} "")
        get_property(libs GLOBAL PROPERTY LUPEX_LAYER_LIBS_${layer})
        foreach(lib IN LISTS libs)
            get_target_property(dir ${lib} LUPEX_DIR)
            if(NOT dir IN_LIST claimed_dirs)
                list(APPEND claimed_dirs ${dir})
                file(GLOB hdrs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/${dir}/*.h
                     ${PROJECT_SOURCE_DIR}/include/${dir}/*.def ${PROJECT_SOURCE_DIR}/include/${dir}/*.inc)
                list(APPEND public_${layer} ${hdrs})
            endif()
            get_target_property(s ${lib} LUPEX_SHARED)
            list(APPEND shared_${layer} ${s})
            get_target_property(folders ${lib} LUPEX_FOLDERS)
            foreach(folder IN LISTS folders)
                file(GLOB hdrs CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.inc ${folder}/*.def)
                list(APPEND own_${layer} ${hdrs})
            endforeach()
        endforeach()
        set_property(GLOBAL APPEND PROPERTY LUPEX_PUBLIC_HEADERS ${public_${layer}})
    endforeach()

    # One view per layer that has libraries.
    file(REMOVE_RECURSE ${PROJECT_BINARY_DIR}/layers)
    foreach(layer IN LISTS LUPEX_LAYER_ORDER)
        get_property(libs GLOBAL PROPERTY LUPEX_LAYER_LIBS_${layer})
        if(NOT libs)
            continue()
        endif()
        set(view ${PROJECT_BINARY_DIR}/layers/${layer})
        set(deps "")
        foreach(lib IN LISTS libs)
            get_target_property(d ${lib} LUPEX_DEPENDS)
            list(APPEND deps ${d})
        endforeach()
        list(REMOVE_DUPLICATES deps)
        foreach(h IN LISTS public_${layer})
            lupex_view_link(${view} ${PROJECT_SOURCE_DIR}/include ${h})
        endforeach()
        foreach(h IN LISTS own_${layer})
            lupex_view_link(${view} ${PROJECT_SOURCE_DIR} ${h})
        endforeach()
        foreach(dep IN LISTS deps)
            foreach(h IN LISTS public_${dep})
                lupex_view_link(${view} ${PROJECT_SOURCE_DIR}/include ${h})
            endforeach()
            foreach(h IN LISTS shared_${dep})
                lupex_view_link(${view} ${PROJECT_SOURCE_DIR} ${h})
            endforeach()
        endforeach()
    endforeach()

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
    target_include_directories(Lupex INTERFACE
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
        $<INSTALL_INTERFACE:include/lupex>)

    add_library(lupex_internal STATIC ${objs} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(lupex_internal PUBLIC log pthread m)
    target_include_directories(lupex_internal PUBLIC ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}
                               ${PROJECT_SOURCE_DIR}/shim/android/include)

    # Each prefix of the layer order links on its own.
    if(NOT LUPEX_BUILD_FUZZ)
        set(prefix_objs "")
        foreach(layer IN LISTS LUPEX_LAYER_ORDER)
            get_property(libs GLOBAL PROPERTY LUPEX_LAYER_LIBS_${layer})
            if(NOT libs)
                continue()
            endif()
            foreach(lib IN LISTS libs)
                list(APPEND prefix_objs $<TARGET_OBJECTS:${lib}>)
            endforeach()
            add_library(lupex_prefix_${layer} SHARED ${prefix_objs} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
            target_link_libraries(lupex_prefix_${layer} PRIVATE log pthread m)
            target_link_options(lupex_prefix_${layer} PRIVATE -Wl,--no-undefined -Wl,-z,defs)
        endforeach()
    endif()
endfunction()

# cmake --install: libLupex.so (with the log stand-in it links), the public
# headers under include/lupex/ and a pkg-config file.
function(lupex_install)
    include(GNUInstallDirs)
    install(TARGETS Lupex log LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lupex
            FILES_MATCHING PATTERN "*.h" PATTERN "*.def" PATTERN "*.inc")
    # The file finds the prefix from where it lies, so any --prefix works.
    file(RELATIVE_PATH LUPEX_PC_TO_PREFIX /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/lupex.pc.in ${PROJECT_BINARY_DIR}/lupex.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/lupex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
