# velmora_add_jvm_test(<name>
#     SOURCES <c++ files...>
#     [LIBS <targets...>]
#     [JAVA_SOURCES <java files...>]
#     [LIBRARY_PATH <dir>]
#     [SET_JVM ON|OFF]
#     [JVM_OPTIONS <options...>])
#
# A GoogleTest binary that runs inside one real Java VM, created in-process
# through the invocation API before the first test (JNI 1.8 init arguments,
# -Xcheck:jni, -Dfile.encoding=UTF-8) and left alive until the process ends.
# As on Android, the binary's Java classes are not on the system class path:
# an application class loader (a URLClassLoader over the binary's jar) loads
# them, so JNI_OnLoad runs with that loader when one of them loads a library.
#
#   SOURCES       the test sources; the binary's main() comes from here, so
#                 do not link GTest::gtest_main.
#   LIBS          what the tests link (object libraries, AndroidLogStandIn...).
#   JAVA_SOURCES  Java fixture classes, compiled with javac, together with the
#                 support's own (java/), into <name>_java.jar, which is the app
#                 class loader's class path.
#   LIBRARY_PATH  a directory passed as -Djava.library.path (System.loadLibrary).
#   SET_JVM       ON (default): install the VM in the JNI layer before the tests
#                 as libVelmoraIAP's JNI_OnLoad does (jnicpp11::Jni::setJvm and
#                 the app class loader, see jni_layer_install.h); OFF: leave
#                 that to the code under test (JNI_OnLoad, or a test that checks
#                 the layer before it has a VM).
#   JVM_OPTIONS   further -X / -D options for this binary's VM.
#
# velmora_add_jvm_test_in_c_locale(<name>) runs such a binary once more, as
# CTest test <name>_c_locale, the way a desktop game starts the VM: without
# -Dfile.encoding (the binary's --platform-charset), under LANG=C and LC_ALL=C,
# so that the VM's default charset is ASCII.
#
# velmora_jvm_test_properties(<test>) gives a further add_test() of such a
# binary the same failure patterns and sanitizer environment;
# velmora_jvm_test_sanitizer_environment(<test>) the environment alone.
#
# Inside the tests, tests/support/jvm_test_environment.h gives the VM, the
# main thread's JNIEnv and findAppClass (the binary's classes through the app
# class loader, from any thread); java_calls.h runs native test code below a
# Java frame of an app class; jni_reference_counter.h counts live JNI
# references through JVMTI. The CTest test fails when the VM prints a JNI
# warning or fatal error (-Xcheck:jni). In sanitizer builds the test gets the
# ASan/UBSan or TSan options the VM needs (see tests/support/README.md).

find_package(Java 17 REQUIRED COMPONENTS Development)
find_package(JNI REQUIRED COMPONENTS JVM)

add_library(velmora_test_jvm STATIC
    ${CMAKE_CURRENT_LIST_DIR}/jvm_test_environment.h
    ${CMAKE_CURRENT_LIST_DIR}/jvm_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/java_calls.h
    ${CMAKE_CURRENT_LIST_DIR}/java_calls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jni_reference_counter.h
    ${CMAKE_CURRENT_LIST_DIR}/jni_reference_counter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jni_layer_install.h
    ${CMAKE_CURRENT_LIST_DIR}/../../sandbox/src/EmbeddedJavaVm.h
    ${CMAKE_CURRENT_LIST_DIR}/../../sandbox/src/EmbeddedJavaVm.cpp)
target_include_directories(velmora_test_jvm PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
# The VM starts as the sandbox store's does, through the same unit.
target_include_directories(velmora_test_jvm PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../sandbox/src)
target_include_directories(velmora_test_jvm SYSTEM PUBLIC ${JNI_INCLUDE_DIRS})
# The JNI layer's local-reference guard, a header of its own, serves the
# harness too; nothing of the layer is linked.
target_include_directories(velmora_test_jvm PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../app/src/main/cpp/jnicpp11/include/velmora)
target_link_libraries(velmora_test_jvm PUBLIC ${JAVA_JVM_LIBRARY} GTest::gtest)
velmora_target_warnings(velmora_test_jvm)

# Read inside the function, which runs in the caller's directory scope.
set(VELMORA_JVM_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")

function(velmora_add_jvm_test name)
    cmake_parse_arguments(ARG "" "LIBRARY_PATH;SET_JVM" "SOURCES;LIBS;JAVA_SOURCES;JVM_OPTIONS" ${ARGN})
    if(NOT DEFINED ARG_SET_JVM)
        set(ARG_SET_JVM ON)
    endif()

    add_executable(${name} ${ARG_SOURCES} ${VELMORA_JVM_TEST_SUPPORT_DIR}/jvm_test_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmora_test_jvm GTest::gtest GTest::gmock)
    velmora_target_warnings(${name})

    # UseJava's variables are scoped to the directory that includes it.
    include(UseJava)
    add_jar(${name}_java
        SOURCES ${ARG_JAVA_SOURCES}
            ${VELMORA_JVM_TEST_SUPPORT_DIR}/java/com/velmora/testsupport/NativeCall.java
        OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR})
    get_target_property(class_path ${name}_java JAR_FILE)
    add_dependencies(${name} ${name}_java)

    set(set_jvm 0)
    if(ARG_SET_JVM)
        set(set_jvm 1)
    endif()
    # One option per line: options may hold spaces.
    string(REPLACE ";" "\\n" jvm_options "${ARG_JVM_OPTIONS}")
    target_compile_definitions(${name} PRIVATE
        VELMORA_JVM_CLASS_PATH="${class_path}"
        VELMORA_JVM_LIBRARY_PATH="${ARG_LIBRARY_PATH}"
        VELMORA_JVM_SET_JVM=${set_jvm}
        VELMORA_JVM_OPTIONS="${jvm_options}")

    add_test(NAME ${name} COMMAND ${name})
    velmora_jvm_test_properties(${name})
endfunction()

function(velmora_add_jvm_test_in_c_locale name)
    add_test(NAME ${name}_c_locale COMMAND ${name} --platform-charset)
    velmora_jvm_test_properties(${name}_c_locale)
    set_property(TEST ${name}_c_locale APPEND PROPERTY ENVIRONMENT "LANG=C;LC_ALL=C")
endfunction()

# velmora_jvm_test_properties(<test>): what every CTest test running a VM
# gets; also for further add_test() runs of a velmora_add_jvm_test binary.
function(velmora_jvm_test_properties test)
    # Any JNI complaint of -Xcheck:jni fails the test; both texts are proven
    # to still be printed by the tests of tests/support. Reference leaks are
    # counted instead (jni_reference_counter.h): current JDK 17 builds no
    # longer warn about local references beyond a frame's capacity.
    set(failures "WARNING in native method;FATAL ERROR in native method")
    if(VELMORA_SANITIZE MATCHES "thread")
        # Also a report in a test that leaves by _Exit, past the exit code.
        list(APPEND failures "WARNING: ThreadSanitizer")
    endif()
    set_tests_properties(${test} PROPERTIES FAIL_REGULAR_EXPRESSION "${failures}")
    velmora_jvm_test_sanitizer_environment(${test})
endfunction()

# velmora_jvm_test_sanitizer_environment(<test>): in sanitizer builds, the
# ASan/UBSan or TSan options a process running the VM needs (see README.md here).
function(velmora_jvm_test_sanitizer_environment test)
    if(VELMORA_SANITIZE MATCHES "thread")
        # The VM's SIGSEGV is its own, as below; the VM itself is not
        # instrumented, so what it does through intercepted libc calls is
        # not reported (tsan.supp).
        set_tests_properties(${test} PROPERTIES ENVIRONMENT
            "TSAN_OPTIONS=handle_segv=0:suppressions=${VELMORA_JVM_TEST_SUPPORT_DIR}/tsan.supp")
    elseif(VELMORA_SANITIZE)
        # The VM handles SIGSEGV itself (implicit null checks, safepoint
        # polls), which ASan must leave to it; LSan cannot see through the
        # VM's own heap.
        set_tests_properties(${test} PROPERTIES ENVIRONMENT
            "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
endfunction()
