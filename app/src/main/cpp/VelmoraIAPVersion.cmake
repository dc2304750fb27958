# The SDK's version: the one place it is written. The CMake projects take it
# as their VERSION, and VelmoraIAPVersion.h, which both deliverables compile,
# is generated from it.
#   include(VelmoraIAPVersion.cmake)
#   velmora_write_version_header(<directory> <major.minor.patch>)
# Builds without a CMake project (the Android header check) run it alone:
#   cmake -DOUTPUT_DIR=<directory> -P VelmoraIAPVersion.cmake
set(VELMORA_IAP_VERSION 1.0.0)
set(VELMORA_IAP_VERSION_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VelmoraIAPVersion.h.in)

function(velmora_write_version_header directory version)
    if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
        message(FATAL_ERROR "version '${version}' is not major.minor.patch")
    endif()
    set(VELMORA_IAP_VERSION_MAJOR ${CMAKE_MATCH_1})
    set(VELMORA_IAP_VERSION_MINOR ${CMAKE_MATCH_2})
    set(VELMORA_IAP_VERSION_PATCH ${CMAKE_MATCH_3})
    set(VELMORA_IAP_VERSION_TEXT ${version})
    configure_file(${VELMORA_IAP_VERSION_TEMPLATE} ${directory}/VelmoraIAPVersion.h @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    velmora_write_version_header(${OUTPUT_DIR} ${VELMORA_IAP_VERSION})
endif()
