# Shared part of the Linux cross builds of the host tree for another
# processor, with Debian's cross compilers. Included by the per-ABI toolchain
# files, which set before including it:
#   VELMORA_CROSS_TRIPLE     the GNU triple (aarch64-linux-gnu, ...)
#   VELMORA_CROSS_PROCESSOR  CMAKE_SYSTEM_PROCESSOR
#   VELMORA_CROSS_DEB_ARCH   the Debian architecture (arm64, armhf, i386)
#   VELMORA_CROSS_EMULATOR   the qemu user emulator, empty where the host
#                            runs the code natively
#
# The tests embed that architecture's own OpenJDK 17 (multiarch package
# openjdk-17-jdk-headless:<arch>); Java sources are compiled by the host's
# javac, as bytecode is the same everywhere. GoogleTest is built from its
# sources with the cross compiler (VELMORA_GTEST_SOURCE_DIR).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${VELMORA_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${VELMORA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VELMORA_CROSS_TRIPLE}-g++)

# Headers and libraries come from the cross sysroot; build tools (javac, nm
# of the triple, python) run from the host. CMake packages are also found in
# the prefixes a build names (an installed SDK, say) and in Debian's
# multiarch folders of the target.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The target's JDK sits outside the sysroot, so FindJNI is told where it is.
set(VELMORA_TARGET_JAVA_HOME /usr/lib/jvm/java-17-openjdk-${VELMORA_CROSS_DEB_ARCH}
    CACHE PATH "The target architecture's JDK whose VM the tests embed")
set(JAVA_INCLUDE_PATH ${VELMORA_TARGET_JAVA_HOME}/include CACHE PATH "")
set(JAVA_INCLUDE_PATH2 ${VELMORA_TARGET_JAVA_HOME}/include/linux CACHE PATH "")
set(JAVA_JVM_LIBRARY ${VELMORA_TARGET_JAVA_HOME}/lib/server/libjvm.so CACHE FILEPATH "")
# The target's java launcher, for tests that start a VM of their own.
set(VELMORA_TARGET_JAVA ${VELMORA_TARGET_JAVA_HOME}/bin/java CACHE FILEPATH "")

set(VELMORA_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built here with the cross compiler")

if(VELMORA_CROSS_EMULATOR)
    # Test programs run under qemu's user emulation, through a script that
    # lets them execute themselves again (qemu-user-run.sh). The target's
    # libraries are installed in their multiarch paths, so qemu needs no -L
    # prefix.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-user-run.sh
        ${CMAKE_BINARY_DIR}/qemu-user-run ${VELMORA_CROSS_EMULATOR})
endif()
