# Where the module's Android form meets libVelmoraIAP in one process:
#   - of the library's dynamic symbols, the module's objects use only the C
#     interface (VelmoraIAP_*);
#   - the game program, which stands for libUE4.so, exports none of the
#     module's C++ names (velmora::, json98::, base64), so nothing it defines
#     can meet a symbol of the library;
#   - the bridge in the module is the Android one: the editor's warning-only
#     bridge (StoreBridgeEditor.cpp) compiles to nothing there.
# Instantiations of the standard library (std::, __gnu_cxx::) and jni.h's
# inline wrappers (JNIEnv, JavaVM), which both may hold as weak copies of the
# same code, are left out.
#   cmake -DMODULE=<libVelmoraIAP-Android.a> -DGAME=<program> -DLIBRARY=<libVelmoraIAP.so>
#         -DNM=<nm> -P check_symbols.cmake

cmake_minimum_required(VERSION 3.16)

# symbols(<out> <nm options...> <file>): one mangled name per list entry.
function(symbols out)
    execute_process(COMMAND ${NM} --format=posix ${ARGN}
        OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "nm ${ARGN} failed")
    endif()
    string(REGEX MATCHALL "(^|\n)[^ \n:]+ [A-Za-z]" entries "${listing}")
    set(names "")
    foreach(entry ${entries})
        string(REGEX REPLACE "^\n?([^ ]+) .*" "\\1" name "${entry}")
        string(REGEX REPLACE "@.*" "" name "${name}")
        if(NOT name MATCHES "^_Z(T[VISTH]|TT|Z)?N?K?(St|9__gnu_cxx)" AND NOT name MATCHES "^_ZSt"
           AND NOT name MATCHES "^_ZNK?(7JNIEnv_|7JavaVM_|7_JNIEnv|7_JavaVM)")
            list(APPEND names ${name})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES names)
    set(${out} ${names} PARENT_SCOPE)
endfunction()

symbols(library_defined -D --defined-only ${LIBRARY})
symbols(module_undefined -u ${MODULE})
symbols(module_defined --defined-only ${MODULE})
symbols(game_exported -D --defined-only ${GAME})

set(failures "")

# What the module's objects need from outside the archive and the library has.
list(REMOVE_ITEM module_undefined ${module_defined})
set(used_from_library "")
foreach(name ${module_undefined})
    list(FIND library_defined ${name} at)
    if(NOT at EQUAL -1)
        list(APPEND used_from_library ${name})
        if(NOT name MATCHES "^VelmoraIAP_")
            string(APPEND failures "  the module uses the library's ${name}\n")
        endif()
    endif()
endforeach()
if(NOT used_from_library)
    string(APPEND failures "  the module uses nothing of the library\n")
endif()

foreach(name ${game_exported})
    if(name MATCHES "velmora|json98|base64")
        string(APPEND failures "  the game exports ${name}\n")
    endif()
    list(FIND library_defined ${name} at)
    if(NOT at EQUAL -1 AND NOT name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
        string(APPEND failures "  both define ${name}\n")
    endif()
endforeach()

# Which member of the archive defines the bridge's requests.
execute_process(COMMAND ${NM} --format=posix --defined-only -A ${MODULE}
    OUTPUT_VARIABLE members RESULT_VARIABLE result ERROR_QUIET)
string(REGEX MATCHALL "\\[[^]\n]+\\]: _ZN7velmora11StoreBridge17getProductDetails[^ \n]*"
    bridges "${members}")
if(NOT bridges MATCHES "^\\[StoreBridgeAndroid\\.cpp\\.o\\]: [^;]*$")
    string(APPEND failures "  the bridge's requests come from ${bridges}, not only the Android bridge\n")
endif()
# (A sanitizer build still gives the empty object its own start-up code.)
if(members MATCHES "\\[StoreBridgeEditor\\.cpp\\.o\\]: [^ \n]*velmora")
    string(APPEND failures "  the editor's warning-only bridge defines symbols in the Android form\n")
endif()

if(failures)
    message(FATAL_ERROR "The module's Android form and libVelmoraIAP meet:\n${failures}")
endif()
list(LENGTH used_from_library count)
message(STATUS "The module uses ${count} functions of libVelmoraIAP, all of its C interface; "
    "the game exports none of the module's names")
