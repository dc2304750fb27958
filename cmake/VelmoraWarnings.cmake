# Warnings for the project's own targets. Third-party headers (GoogleTest, JNI,
# Benchmark) are included as SYSTEM so that -Werror only judges our code.
option(VELMORA_WARNINGS_AS_ERRORS "Treat warnings in the project's own code as errors" OFF)
message(STATUS "VELMORA_WARNINGS_AS_ERRORS: ${VELMORA_WARNINGS_AS_ERRORS}")

function(velmora_target_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
        if(VELMORA_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
        if(VELMORA_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()
