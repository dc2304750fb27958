# Cross build of the host tree for 32-bit x86 Linux (Android x86's processor:
# 32-bit long and pointers), run natively:
#   cmake --preset i686
# tools/run-cross-tests.sh builds and tests all three cross ABIs.
set(VELMORA_CROSS_TRIPLE i686-linux-gnu)
set(VELMORA_CROSS_PROCESSOR i686)
set(VELMORA_CROSS_DEB_ARCH i386)
set(VELMORA_CROSS_EMULATOR "")
# The i386 libjvm.so leaves _SafeFetch32_impl to be resolved at run time,
# which the linker would otherwise refuse in every program linking it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--allow-shlib-undefined")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--allow-shlib-undefined")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
