# Cross build of the host tree for 64-bit ARM Linux (arm64-v8a's processor:
# 64-bit long and pointers, unsigned char), run under qemu:
#   cmake --preset aarch64
# tools/run-cross-tests.sh builds and tests all three cross ABIs.
set(VELMORA_CROSS_TRIPLE aarch64-linux-gnu)
set(VELMORA_CROSS_PROCESSOR aarch64)
set(VELMORA_CROSS_DEB_ARCH arm64)
set(VELMORA_CROSS_EMULATOR /usr/bin/qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
