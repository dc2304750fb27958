# The Unreal Engine 4 module Source/VelmoraIAP, built against the engine
# stand-in's Core (platform/ue4-core) as the engine's own build would build it.
# One definition for every build of the tree: the host's editor module and the
# module's Android form, the Windows cross build's editor module, and the tests
# that compile the module's sources in.
#
#   velmora_engine_module_sources(<var>)
#       Every source of the module, found as the engine's build finds them:
#       whatever lies under Public/ and Private/, Private/Android/ included.
#       Each bridge compiles to nothing on the other's platform.
#
#   velmora_add_engine_module(<target> EDITOR|ANDROID [WITHOUT_EXCEPTIONS])
#       EDITOR   UE4Editor-VelmoraIAP: a shared library exporting
#                VELMORAIAP_API (an import for its users), every other symbol
#                hidden, so that the export list is the module's own. Every
#                store operation only logs a warning.
#       ANDROID  the module as a packaged Android game links it: compiled with
#                PLATFORM_ANDROID=1 and an empty VELMORAIAP_API into a static
#                library, all symbols hidden, whose bridge reaches
#                libVelmoraIAP through its C interface. UE4 links a packaged
#                game into one libUE4.so; a program linking this library
#                stands for it, with none of the module's C++ names visible
#                beside the library's.
#       WITHOUT_EXCEPTIONS  compiled, and its users with it, as the engine's
#                Android toolchain compiles a module and the game's code:
#                -fno-exceptions -fno-rtti (GCC and Clang).

get_filename_component(VELMORA_ENGINE_MODULE_DIR ${CMAKE_CURRENT_LIST_DIR}/../Source/VelmoraIAP ABSOLUTE)
# The Android library's tree, of whose units the module compiles json98 and
# base64; the rules name each shared file by its path there.
get_filename_component(VELMORA_LIBRARY_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../app/src/main/cpp ABSOLUTE)

# The shared files as the build rules give them to the module: the two lists
# of VelmoraIAP.Build.cs copied into the build, the headers the public headers
# include into a folder that the module's users see, the rest into one only
# the module sees, so that a dependent module finds none of the library's
# other headers here. Copied again when a file changes.
set(VELMORA_ENGINE_SHARED_DIR ${CMAKE_BINARY_DIR}/VelmoraIAPShared)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${VELMORA_ENGINE_MODULE_DIR}/VelmoraIAP.Build.cs)
file(READ ${VELMORA_ENGINE_MODULE_DIR}/VelmoraIAP.Build.cs _velmora_rules)
foreach(_velmora_part Public Private)
    if(NOT _velmora_rules MATCHES "${_velmora_part}SharedFiles = {([^}]*)}")
        message(FATAL_ERROR "VelmoraIAP.Build.cs: no list ${_velmora_part}SharedFiles")
    endif()
    string(REGEX MATCHALL "\"[^\"]+\"" _velmora_names "${CMAKE_MATCH_1}")
    string(REPLACE "\"" "" _velmora_names "${_velmora_names}")
    set(_velmora_files "")
    foreach(_velmora_name ${_velmora_names})
        get_filename_component(_velmora_file ${_velmora_name} NAME)
        list(APPEND _velmora_files ${_velmora_file})
    endforeach()
    # A file no longer listed goes; the others are rewritten only when they
    # changed, so that a new configure does not rebuild the module.
    file(GLOB _velmora_copies RELATIVE ${VELMORA_ENGINE_SHARED_DIR}/${_velmora_part}
        ${VELMORA_ENGINE_SHARED_DIR}/${_velmora_part}/*)
    foreach(_velmora_copy ${_velmora_copies})
        if(NOT _velmora_copy IN_LIST _velmora_files)
            file(REMOVE ${VELMORA_ENGINE_SHARED_DIR}/${_velmora_part}/${_velmora_copy})
        endif()
    endforeach()
    foreach(_velmora_name ${_velmora_names})
        get_filename_component(_velmora_file ${_velmora_name} NAME)
        configure_file(${VELMORA_LIBRARY_SOURCE_DIR}/${_velmora_name}
            ${VELMORA_ENGINE_SHARED_DIR}/${_velmora_part}/${_velmora_file} COPYONLY)
    endforeach()
endforeach()
unset(_velmora_copies)
unset(_velmora_rules)
unset(_velmora_names)
unset(_velmora_files)
unset(_velmora_file)

# How the engine's Android toolchain compiles modules and games' code.
set(VELMORA_ENGINE_NO_EXCEPTIONS_FLAGS -fno-exceptions -fno-rtti)

function(velmora_engine_module_sources var)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${VELMORA_ENGINE_MODULE_DIR}/Public/*.h
        ${VELMORA_ENGINE_MODULE_DIR}/Private/*.h
        ${VELMORA_ENGINE_MODULE_DIR}/Private/*.cpp)
    list(SORT sources)
    set(${var} ${sources} PARENT_SCOPE)
endfunction()

function(velmora_add_engine_module target form)
    cmake_parse_arguments(ARG "WITHOUT_EXCEPTIONS" "" "" ${ARGN})
    velmora_engine_module_sources(sources)
    if(form STREQUAL "EDITOR")
        add_library(${target} SHARED ${sources})
        target_compile_definitions(${target}
            PRIVATE VELMORAIAP_API=DLLEXPORT
            INTERFACE VELMORAIAP_API=DLLIMPORT)
        # velmora_version: VelmoraIAPVersion.h, which the module's public
        # header includes.
        target_link_libraries(${target} PUBLIC UE4Editor-Core velmora_version)
        if(WIN32)
            # Named as the engine names its module files.
            set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
        endif()
    elseif(form STREQUAL "ANDROID")
        add_library(${target} STATIC ${sources})
        target_compile_definitions(${target} PUBLIC PLATFORM_ANDROID=1 VELMORAIAP_API=)
        # UE4Editor-Core is the engine stand-in's Core, whatever the platform;
        # the library is what Build.cs links per ABI.
        target_link_libraries(${target} PUBLIC UE4Editor-Core velmora_version VelmoraIAP)
    else()
        message(FATAL_ERROR "velmora_add_engine_module(${target} ${form}): EDITOR or ANDROID")
    endif()
    # json98 and base64 come in through Private/Shared*.cpp.
    target_include_directories(${target}
        PUBLIC ${VELMORA_ENGINE_MODULE_DIR}/Public ${VELMORA_ENGINE_SHARED_DIR}/Public
        PRIVATE ${VELMORA_ENGINE_MODULE_DIR}/Private ${VELMORA_ENGINE_SHARED_DIR}/Private)
    set_target_properties(${target} PROPERTIES
        CXX_STANDARD 14
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    if(NOT WIN32)
        # GCC makes some template statics of the standard library (e.g.
        # to_string's digit table) unique symbols, which pin a library in the
        # process: dlclose would then never unload the module, as the module
        # manager expects it to.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
    endif()
    if(ARG_WITHOUT_EXCEPTIONS)
        if(MSVC)
            message(FATAL_ERROR "velmora_add_engine_module(${target} WITHOUT_EXCEPTIONS): GCC or Clang")
        endif()
        target_compile_options(${target} PUBLIC ${VELMORA_ENGINE_NO_EXCEPTIONS_FLAGS})
    endif()
    velmora_target_warnings(${target})
endfunction()
