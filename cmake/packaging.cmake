# Installed layout and the .deb / .tar.gz that CPack makes from it.
include(GNUInstallDirs)

install(TARGETS bramwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/bramwick.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME bramwick)
set(CPACK_PACKAGE_VENDOR "bramwick developers")
set(CPACK_PACKAGE_CONTACT "bramwick developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "top ten downloads bulletin for a bulletin-board system")
# Lines kept short: dpkg shows the long description as it is written.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "bramwick counts the downloads in a bulletin-board system's caller log\n"
    "and writes a top ten bulletin for the board's callers, in ANSI colour\n"
    "and as plain text. It takes its settings from bramwick.cfg and asks\n"
    "nothing, so a nightly event can run it unattended.")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "bramwick developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# dpkg-shlibdeps (dpkg-dev) works out the libc6 and libstdc++6 versions the binary needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack's archive generators take CPACK_PACKAGING_INSTALL_PREFIX too, so /usr is set for the
# .deb alone; the .tar.gz keeps a relocatable bin/ and share/ at its top.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generator_options.cmake)

include(CPack)
