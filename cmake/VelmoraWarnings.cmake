# Warnings for the project's own targets, the one place they are written.
# Third-party headers (GoogleTest, JNI, Benchmark) are included as SYSTEM so
# that -Werror only judges our code.
#
# Scripts that compile without CMake (tools/check-android-headers.sh) read the
# same flags: `cmake -P cmake/VelmoraWarnings.cmake` prints them.
set(VELMORA_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    string(REPLACE ";" " " flags "${VELMORA_WARNING_FLAGS}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${flags}")
    return()
endif()

option(VELMORA_WARNINGS_AS_ERRORS "Treat warnings in the project's own code as errors" OFF)
message(STATUS "VELMORA_WARNINGS_AS_ERRORS: ${VELMORA_WARNINGS_AS_ERRORS}")

function(velmora_target_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
        if(VELMORA_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    else()
        target_compile_options(${target} PRIVATE ${VELMORA_WARNING_FLAGS})
        if(VELMORA_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()
