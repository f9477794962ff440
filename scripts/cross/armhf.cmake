# Debian's armhf: 32-bit ARMv7 with hardware floating point (older Raspberry Pis, 32-bit systems).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(WYRMTALLY_TRIPLET arm-linux-gnueabihf)
set(WYRMTALLY_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
