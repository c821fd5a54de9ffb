# The program, its libraries and their tests built hardened on ELF systems, as
# a distribution builds its packages: a position-independent executable, the
# relocations read-only after start-up with every symbol bound at once, the
# buffer checks of _FORTIFY_SOURCE and stack protectors. The sanitizer and
# fuzz builds take them too; the Windows build (PE, no RELRO, stack
# protectors from a separate libssp) does not.
if(NOT UNIX OR APPLE)
    return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
# _FORTIFY_SOURCE works only with the optimiser, and glibc warns without it
# (an error under -Werror). Undefined first: a compiler that sets a level of
# its own would otherwise warn of the redefinition.
add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(LINKER:-z,relro LINKER:-z,now)
