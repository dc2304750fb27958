# Cross build for Windows x64 with Debian's MinGW-w64 (posix threads flavour)
# of the editor module and the units it carries: `cmake --preset windows`;
# tools/run-windows-tests.sh builds it and runs its tests under Wine.
#
# Everything is linked with -static, so that an .exe or .dll needs no MinGW
# runtime DLL (libstdc++, libgcc, libwinpthread) beside it, only Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORA_MINGW_TRIPLE x86_64-w64-mingw32)
set(VELMORA_MINGW_ROOT /usr/${VELMORA_MINGW_TRIPLE})

# The -posix compilers give std::thread and friends through winpthreads; the
# -win32 flavour does not. Tests and the engine stand-in may use them.
set(CMAKE_C_COMPILER ${VELMORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VELMORA_MINGW_TRIPLE}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${VELMORA_MINGW_TRIPLE}-ranlib CACHE FILEPATH "Ranlib")
set(CMAKE_OBJDUMP ${VELMORA_MINGW_TRIPLE}-objdump CACHE FILEPATH "Object dumper")

# Headers and libraries come from the MinGW sysroot only, never from the host;
# build tools (java, python, ...) still run from the host.
set(CMAKE_FIND_ROOT_PATH ${VELMORA_MINGW_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

set(VELMORA_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built here with the cross compiler")

# Test programs run under Wine, in a private prefix of the build folder
# (wine-run.sh says how).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
