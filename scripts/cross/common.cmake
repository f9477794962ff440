# What every target's toolchain file shares: Debian's cross compiler for the target's GNU
# triplet, the target's libraries from its multiarch folders (installed beside the host's), the
# host's Qt tools (moc, uic, rcc) for the generating, and qemu's user-mode emulator for the
# tests, which start the programs through it, so nothing is registered with the kernel.
# The target's file sets CMAKE_SYSTEM_PROCESSOR, WYRMTALLY_TRIPLET and WYRMTALLY_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${WYRMTALLY_TRIPLET})
set(CMAKE_C_COMPILER ${WYRMTALLY_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${WYRMTALLY_TRIPLET}-g++)
set(PKG_CONFIG_EXECUTABLE ${WYRMTALLY_TRIPLET}-pkg-config)
# Without -L: the target's libc, installed by multiarch, puts its loader where the program
# asks for it. (Pointed at the cross compiler's folder, Qt's tests hang at their first thread.)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${WYRMTALLY_QEMU})
set(QT_HOST_PATH /usr)
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                OUTPUT_VARIABLE build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${build_multiarch}/cmake)
