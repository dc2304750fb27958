# Cross build of the host tree for 32-bit ARM Linux with hardware floating
# point (armeabi-v7a's processor: 32-bit long and pointers, unsigned char),
# run under qemu:
#   cmake --preset armhf
# tools/run-cross-tests.sh builds and tests all three cross ABIs.
set(VELMORA_CROSS_TRIPLE arm-linux-gnueabihf)
set(VELMORA_CROSS_PROCESSOR arm)
set(VELMORA_CROSS_DEB_ARCH armhf)
set(VELMORA_CROSS_EMULATOR /usr/bin/qemu-arm-static)
# GCC notes that the passing of some aggregates changed in GCC 7; every unit
# here is built by the same compiler, so the note says nothing about us.
set(CMAKE_C_FLAGS_INIT "-Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
