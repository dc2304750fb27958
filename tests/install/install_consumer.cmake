# cmake -P script behind the install_consumer test: installs BUILD_DIR into a
# scratch prefix under WORK_DIR, configures, builds and runs the consumer
# project against it, then has a Java VM load the installed library. Nothing
# from the build tree is on the library path; every step is bounded in time.

set(prefix ${WORK_DIR}/prefix)
set(consumer_build ${WORK_DIR}/consumer-build)
file(REMOVE_RECURSE ${prefix} ${consumer_build})

# Runs one step without LD_LIBRARY_PATH, fails the test on a non-zero exit and
# leaves the step's output in `output`.
function(step name)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${ARGN}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE out
        ERROR_VARIABLE err
        TIMEOUT 120)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${name} failed (${result}):\n${out}\n${err}")
    endif()
    message(STATUS "${name}: ok")
    set(output "${out}${err}" PARENT_SCOPE)
endfunction()

step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})

# Only the public interface is installed: every installed header is one a
# game includes (below) or one that another installed header includes, and
# every header they include is there. A header only the library's own
# sources use (Utf16ToUtf8.h, CAnswerSink.h, ...) fails the first check.
set(include_root ${prefix}/include/velmora)
set(entry_headers IAP.h IAPQueuedListener.h ListenerRegistration.h IAPReconciliation.h IAPCInterface.h IAPCReconciliation.h IAPJniWrapper.h json98.h base64.h
    jnicpp11.h VelmoraIAPVersion.h VelmoraSandbox.h VelmoraSandboxC.h)
file(GLOB_RECURSE installed_headers RELATIVE ${include_root} ${include_root}/*.h)
if(NOT installed_headers)
    message(FATAL_ERROR "no headers under ${include_root}")
endif()
set(included "")
foreach(header ${installed_headers})
    file(STRINGS ${include_root}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
        string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" name "${line}")
        if(NOT EXISTS ${include_root}/${name})
            message(FATAL_ERROR "installed ${header} includes ${name}, which is not installed")
        endif()
        list(APPEND included ${name})
    endforeach()
endforeach()
foreach(header ${installed_headers})
    list(FIND entry_headers ${header} entry)
    list(FIND included ${header} reached)
    if(entry EQUAL -1 AND reached EQUAL -1)
        message(FATAL_ERROR "${header} is installed, but no public header includes it")
    endif()
endforeach()
message(STATUS "installed headers: only the public interface")

# Each of them as a game includes it, <velmora/NAME.h>, compiled by the
# consumer on its own: a name that does not resolve there fails the build.
set(every_header ${WORK_DIR}/every_header.cpp)
set(content "")
foreach(header ${installed_headers})
    string(APPEND content "#include <velmora/${header}>\n")
endforeach()
file(WRITE ${every_header} "${content}")

# The package must stand alone: no path of the tree it came from, nor of the
# JDK it was built with (the consumer's own is found again).
file(GLOB package_files ${prefix}/lib*/cmake/VelmoraIAP/*.cmake)
if(NOT package_files)
    message(FATAL_ERROR "no package files under ${prefix}")
endif()
foreach(file ${package_files})
    file(READ ${file} content)
    foreach(path ${SOURCE_DIR} ${BUILD_DIR} ${JDK_HOME})
        string(FIND "${content}" "${path}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "${file} records ${path}")
        endif()
    endforeach()
endforeach()

# Cross builds: the toolchain file for the consumer, and the emulator (its
# words separated by "|") that runs target programs.
set(toolchain "")
if(TOOLCHAIN_FILE)
    set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")

# Only a sanitizer build sets the consumer's flags: an empty setting would
# also replace the toolchain file's own linker flags.
set(sanitizer_flags "")
if(SANITIZE)
    set(sanitizer_flags -DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE}
        -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE})
endif()
# A stock machine: no JAVA_HOME, and no default-java link that CMake's FindJNI
# would find. The package must find the distribution's JDK 17 itself.
step("configure consumer without JAVA_HOME" ${CMAKE_COMMAND} -E env --unset=JAVA_HOME
    ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${consumer_build}
        -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} ${toolchain}
        -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
        ${sanitizer_flags}
        -DCMAKE_PREFIX_PATH=${prefix}
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
        -DEVERY_HEADER_SOURCE=${every_header})
file(STRINGS ${consumer_build}/CMakeCache.txt found_at REGEX "^VelmoraIAP_DIR:")
if(NOT found_at MATCHES "=${prefix}/")
    message(FATAL_ERROR "the consumer found another VelmoraIAP: ${found_at}")
endif()
file(STRINGS ${consumer_build}/CMakeCache.txt jni_at REGEX "^JAVA_INCLUDE_PATH:")
if(NOT jni_at MATCHES "=/usr/lib/jvm/java-17-openjdk[^/]*/include$")
    message(FATAL_ERROR "without JAVA_HOME the consumer found ${jni_at}, not the distribution's JDK 17")
endif()

# JAVA_HOME still chooses: a JDK at a path of its own (links into the build's
# JDK) is the one the package finds.
set(chosen_jdk ${WORK_DIR}/chosen-jdk)
file(REMOVE_RECURSE ${chosen_jdk} ${WORK_DIR}/chosen-jdk-build)
file(MAKE_DIRECTORY ${chosen_jdk})
foreach(part include lib bin)
    file(CREATE_LINK ${JDK_HOME}/${part} ${chosen_jdk}/${part} SYMBOLIC)
endforeach()
step("configure consumer with JAVA_HOME" ${CMAKE_COMMAND} -E env JAVA_HOME=${chosen_jdk}
    ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${WORK_DIR}/chosen-jdk-build
        -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
        -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
        -DCMAKE_PREFIX_PATH=${prefix}
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
file(STRINGS ${WORK_DIR}/chosen-jdk-build/CMakeCache.txt jni_at REGEX "^JAVA_INCLUDE_PATH:")
if(NOT jni_at MATCHES "=${chosen_jdk}/include$")
    message(FATAL_ERROR "with JAVA_HOME=${chosen_jdk} the consumer found ${jni_at}")
endif()

step("build consumer" ${CMAKE_COMMAND} --build ${consumer_build})
step("run consumer" ${emulator} ${consumer_build}/consumer)
if(NOT output MATCHES "installed VelmoraIAP works")
    message(FATAL_ERROR "consumer said:\n${output}")
endif()

# The store's Java wrapper loads the library by name; the dynamic loader then
# finds its dependencies from the library itself, not from java.library.path.
file(GLOB_RECURSE library ${prefix}/libVelmoraIAP.so)
get_filename_component(library_dir "${library}" DIRECTORY)
set(preload "")
if(SANITIZE MATCHES "thread")
    message(STATUS "Java VM steps: skipped under ThreadSanitizer")
    return()
elseif(SANITIZE MATCHES "address")
    # An instrumented library needs the ASan runtime first in an uninstrumented process.
    execute_process(COMMAND ${CXX_COMPILER} -print-file-name=libasan.so
        OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(preload LD_PRELOAD=${asan})
endif()
# The build's javac compiles the loader: bytecode is the same on every
# target, and a 32-bit VM under qemu cannot list folders with 64-bit inodes.
set(loader_classes ${WORK_DIR}/loader-classes)
file(REMOVE_RECURSE ${loader_classes})
step("compile the loader" ${JAVAC} -d ${loader_classes} ${LOADER_SOURCE})
step("load into a Java VM" ${CMAKE_COMMAND} -E env ${preload}
    ${emulator} ${JAVA} -Xcheck:jni -Djava.library.path=${library_dir}
        -cp ${loader_classes} InstalledLibraryLoad)
if(NOT output MATCHES "D/VelmoraIAP_Native: Velmora IAP loaded: AAR version"
   OR NOT output MATCHES "InstalledLibraryLoad: loaded")
    message(FATAL_ERROR "the VM's output:\n${output}")
endif()

# The installed sandbox store and its helper: the jar and the library found
# by the helper's defaults alone, a scripted "cancel, then succeed".
step("run sandbox purchase" ${emulator} ${consumer_build}/sandbox_purchase)
if(NOT output MATCHES "payment: code 1.*payment: code 0.*cancelled, then granted SBX-[0-9]+"
   OR output MATCHES "WARNING in native method|FATAL ERROR in native method|Exception in thread")
    message(FATAL_ERROR "the sandbox purchase said:\n${output}")
endif()

# A game's whole flow in C++ and the core flow in C, each against the
# installed sandbox store (the programs check each step and say which failed).
foreach(flow purchase_flow purchase_flow_c)
    step("run ${flow}" ${emulator} ${consumer_build}/${flow})
    if(NOT output MATCHES "purchase flow: passed"
       OR output MATCHES "FAILED|WARNING in native method|FATAL ERROR in native method|Exception in thread")
        message(FATAL_ERROR "${flow} said:\n${output}")
    endif()
endforeach()

# A restart: the first run's payment is never answered; the second run finds
# it in the owned list the store kept in its state file, grants it once and
# consumes it.
set(restart_dir ${WORK_DIR}/restart)
file(REMOVE_RECURSE ${restart_dir})
file(MAKE_DIRECTORY ${restart_dir})
step("run sandbox restart, first" ${emulator} ${consumer_build}/sandbox_restart first ${restart_dir})
if(NOT output MATCHES "first run: 0 payment answer\\(s\\)")
    message(FATAL_ERROR "the first run said:\n${output}")
endif()
step("run sandbox restart, second" ${emulator} ${consumer_build}/sandbox_restart second ${restart_dir})
if(NOT output MATCHES "owned: gems_100 (SBX-[0-9]+).*granted: gems_100 (SBX-[0-9]+).*consumed: (SBX-[0-9]+) status 0.*second run: 0 payment answer\\(s\\), 1 owned list\\(s\\), 1 consumed, gems 100"
   OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2 OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_3
   OR output MATCHES "granted: vip_monthly|WARNING in native method|Exception in thread")
    message(FATAL_ERROR "the restart said:\n${output}")
endif()

# The README's grant protocol, from its snippet, against the installed store.
set(protocol_dir ${WORK_DIR}/grant-protocol)
file(REMOVE_RECURSE ${protocol_dir})
file(MAKE_DIRECTORY ${protocol_dir})
step("run the grant protocol" ${emulator} ${consumer_build}/grant_protocol ${protocol_dir})
if(NOT output MATCHES "grant protocol: gems 100"
   OR output MATCHES "WARNING in native method|Exception in thread")
    message(FATAL_ERROR "the grant protocol said:\n${output}")
endif()

# A game in C alone (a project with no C++ enabled) against the same
# package: the first run buys and is killed, the second restarts on the
# store's state file and reconciles through the C interface.
set(c_consumer_build ${WORK_DIR}/c-consumer-build)
file(REMOVE_RECURSE ${c_consumer_build})
set(c_sanitizer_flags "")
if(SANITIZE)
    set(c_sanitizer_flags -DCMAKE_C_FLAGS=-fsanitize=${SANITIZE}
        -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE})
endif()
step("configure the C-only consumer" ${CMAKE_COMMAND} -S ${C_CONSUMER_SOURCE} -B ${c_consumer_build}
    -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} ${toolchain}
    -DCMAKE_C_COMPILER=${C_COMPILER}
    ${c_sanitizer_flags}
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
step("build the C-only consumer" ${CMAKE_COMMAND} --build ${c_consumer_build})
set(c_restart_dir ${WORK_DIR}/c-restart)
file(REMOVE_RECURSE ${c_restart_dir})
file(MAKE_DIRECTORY ${c_restart_dir})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
        ${emulator} ${c_consumer_build}/sandbox_restart_c first ${c_restart_dir}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(result EQUAL 0 OR NOT out MATCHES "payment answer 2: code 0.*killed here, before the save")
    message(FATAL_ERROR "the C game's first run was to be killed (${result}):\n${out}\n${err}")
endif()
message(STATUS "run the C game, killed: ok")
step("run the C game, restarted" ${emulator} ${c_consumer_build}/sandbox_restart_c second ${c_restart_dir})
if(NOT output MATCHES "C restart: every payment granted once"
   OR output MATCHES "FAILED|WARNING in native method|Exception in thread")
    message(FATAL_ERROR "the C game's restart said:\n${output}")
endif()
