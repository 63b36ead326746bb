# Cross-compiling for 64-bit ARM Linux on Debian: the arm64 cross compiler
# (g++-aarch64-linux-gnu), the framework's and the analyser's libraries as multiarch ":arm64"
# development packages (scripts/setup.sh --arm64 installs both), and qemu-user to run what
# was built: the framework's plug-in helpers during the build, the tests through ctest.
#
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
#
# scripts/arm64.sh does that, builds, tests and packages.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

find_program(GRUNDVIK_CROSS_CXX aarch64-linux-gnu-g++)
find_program(GRUNDVIK_CROSS_CC aarch64-linux-gnu-gcc)
if(NOT GRUNDVIK_CROSS_CXX OR NOT GRUNDVIK_CROSS_CC)
    message(FATAL_ERROR "No arm64 cross compiler (aarch64-linux-gnu-g++): install Debian's g++-aarch64-linux-gnu")
endif()
set(CMAKE_C_COMPILER ${GRUNDVIK_CROSS_CC})
set(CMAKE_CXX_COMPILER ${GRUNDVIK_CROSS_CXX})

# The ":arm64" libraries live beside the machine's own, in /usr/lib/aarch64-linux-gnu, where
# CMake looks first for this library architecture. pkg-config's cross wrapper (Debian's
# pkgconf:arm64) reads their files only; the framework's set-up clears the pkg-config
# environment variables, so the wrapper is named here.
find_program(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config)
if(NOT PKG_CONFIG_EXECUTABLE)
    message(FATAL_ERROR "No arm64 pkg-config (aarch64-linux-gnu-pkg-config): install Debian's pkgconf:arm64")
endif()

# What is built runs under user-mode emulation. Its C library must be the one of its own loader:
# the ":arm64" packages bring libc6:arm64 with a newer loader than the cross compiler's copy in
# /usr/aarch64-linux-gnu, and a program started with that copy's loader (qemu's -L) but given
# the system's libc hangs in its first pthread_create. So the machine's own arm64 root is used
# wherever it exists, and the cross copy only where it is the sole arm64 C library.
find_program(GRUNDVIK_QEMU_AARCH64 qemu-aarch64)
if(GRUNDVIK_QEMU_AARCH64)
    if(EXISTS /lib/ld-linux-aarch64.so.1)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${GRUNDVIK_QEMU_AARCH64})
    else()
        set(CMAKE_CROSSCOMPILING_EMULATOR ${GRUNDVIK_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
    endif()
else()
    message(FATAL_ERROR "No arm64 emulator (qemu-aarch64): install Debian's qemu-user")
endif()
