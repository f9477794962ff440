# Debian's arm64: 64-bit ARM (Raspberry Pi 3 and later with a 64-bit system, ARM laptops).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(WYRMTALLY_TRIPLET aarch64-linux-gnu)
set(WYRMTALLY_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
