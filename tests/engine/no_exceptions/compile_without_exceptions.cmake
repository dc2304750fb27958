# Compiles, as the engine's Android toolchain compiles a module and a game's
# code (clang, C++14, no exceptions, no RTTI, warnings as errors):
#   - every file of Source/VelmoraIAP, in its Android and its editor form
#     (each header alone in a translation unit of its own);
#   - a game source that includes VelmoraIAP.h, in both forms;
#   - the engine stand-in's Core, headers and sources;
#   - every header the SDK installs for games, each alone (installed from the
#     build into a scratch prefix, so the list is the install rules' own).
#
#   cmake -DCXX=<clang++> -DROOT=<source root> -DBUILD=<build dir>
#         -DWARNINGS=<the project's warning flags>
#         -DVERSION_DIR=<folder of VelmoraIAPVersion.h> -DJNI_INCLUDES=<dirs>
#         -DSHARED_DIR=<the module's copies of the shared files (Public/, Private/)>
#         -DSCRATCH=<folder> -P compile_without_exceptions.cmake

if(NOT CXX)
    if("$ENV{CI}" STREQUAL "true")
        message(FATAL_ERROR "clang++ was not found: the engine's Android compile cannot be checked")
    endif()
    message("SKIPPED (clang++ not found)")
    return()
endif()
set(flags -std=c++14 -fno-exceptions -fno-rtti ${WARNINGS} -Werror)
set(module ${ROOT}/Source/VelmoraIAP)
set(core ${ROOT}/platform/ue4-core)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/tu)
set(failed "")
set(count 0)

# compile(<label> <file> <flags...>): a .cpp as it is, a header through a
# translation unit that includes only it.
function(compile label file)
    math(EXPR n "${count} + 1")
    set(count ${n} PARENT_SCOPE)
    if(file MATCHES "\\.h$")
        set(unit ${SCRATCH}/tu/${n}.cpp)
        file(WRITE ${unit} "#include \"${file}\"\n")
    else()
        set(unit ${file})
    endif()
    execute_process(COMMAND ${CXX} ${flags} ${ARGN} -c ${unit} -o ${SCRATCH}/tu/${n}.o
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message("FAIL ${label}: ${file}\n${out}")
        set(failed "${failed};${label}:${file}" PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE module_files ${module}/*.h ${module}/*.cpp)
file(GLOB_RECURSE core_files ${core}/*.h ${core}/*.cpp)
list(SORT module_files)
list(SORT core_files)
set(game_source ${CMAKE_CURRENT_LIST_DIR}/game_source.cpp)

# The module sees its own folders and both folders of shared files; a game's
# module only the public ones, as the build rules register them.
set(public_includes -I${core}/Public -I${module}/Public -I${SHARED_DIR}/Public -I${VERSION_DIR})
set(module_includes ${public_includes} -I${module}/Private -I${SHARED_DIR}/Private)
foreach(file ${module_files})
    compile(android ${file} ${module_includes} -DPLATFORM_ANDROID=1 -DVELMORAIAP_API=)
    compile(editor ${file} ${module_includes} -DVELMORAIAP_API=DLLEXPORT)
endforeach()
compile(android ${game_source} ${public_includes} -DPLATFORM_ANDROID=1 -DVELMORAIAP_API=)
compile(editor ${game_source} ${public_includes} -DVELMORAIAP_API=DLLIMPORT)
foreach(file ${core_files})
    compile(core ${file} -I${core}/Public -I${core}/Private -DCORE_API=DLLEXPORT)
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${SCRATCH}/sdk
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "installing the SDK into ${SCRATCH}/sdk failed:\n${out}")
endif()
file(GLOB_RECURSE installed ${SCRATCH}/sdk/include/*.h)
list(SORT installed)
if(NOT installed)
    message(FATAL_ERROR "the SDK installed no header under ${SCRATCH}/sdk/include")
endif()
set(jni "")
foreach(dir ${JNI_INCLUDES})
    list(APPEND jni -isystem ${dir})
endforeach()
# Included as <velmora/IAP.h> or, with the package's include folder, as "IAP.h".
foreach(file ${installed})
    compile(installed ${file} -I${SCRATCH}/sdk/include -I${SCRATCH}/sdk/include/velmora ${jni})
endforeach()

if(failed)
    message(FATAL_ERROR "does not compile without exceptions and RTTI:${failed}")
endif()
message("${count} translation units compile with: ${CXX} ${flags}")
