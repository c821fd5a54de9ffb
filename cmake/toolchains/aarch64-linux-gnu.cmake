# Linux on 64-bit ARM (arm64), built by g++-aarch64-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(bramwick_triple aarch64-linux-gnu)
set(bramwick_qemu aarch64)
set(bramwick_loader ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
