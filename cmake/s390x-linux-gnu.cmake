# A one-off check on a big-endian host (not in CI): Debian's
# g++-s390x-linux-gnu, statically linked, the tests under qemu-s390x
# (Debian's qemu-user). No vector path: every fast path runs portably.
#   cmake -S . -B build/s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake \
#     -DCMAKE_BUILD_TYPE=Release -DSUITE_STATIC=ON -DSUITE_BENCH=OFF -DSUITE_MANPAGES=OFF
#   cmake --build build/s390x -j"$(nproc)" && ctest --test-dir build/s390x
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
find_program(QEMU_S390X qemu-s390x REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_S390X})
