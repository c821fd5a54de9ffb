# Linux on 32-bit ARM with hardware floating point (armhf), built by
# g++-arm-linux-gnueabihf.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(bramwick_triple arm-linux-gnueabihf)
set(bramwick_qemu arm)
set(bramwick_loader ld-linux-armhf.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
