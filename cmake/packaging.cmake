# Installed layout and the .deb / .tar.gz that CPack makes from it; on
# Windows a .zip of the program, its manual as text, a README.txt, the
# license and the example board.
include(GNUInstallDirs)

if(WIN32)
    # `text` written to `target` with DOS line ends whatever the checkout or
    # the tool gave it: Notepad before Windows 10 shows LF alone as no line
    # end at all.
    function(bramwick_dos_text text target)
        string(REPLACE "\r\n" "\n" text "${text}")
        string(REPLACE "\n" "\r\n" text "${text}")
        file(WRITE ${target} "${text}")
    endfunction()
    function(bramwick_dos_copy source target)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        file(READ ${source} text)
        bramwick_dos_text("${text}" ${target})
    endfunction()

    # The manual page as plain text, rendered on the build host, tables laid
    # out. grotty marks bold and bullets by overstriking (a character, a
    # backspace, another), which a text editor shows as they are: col -b
    # keeps the last character of each column alone, and -x spaces for tabs.
    # A change of the page renders it again.
    find_program(BRAMWICK_GROFF groff REQUIRED)
    find_program(BRAMWICK_COL col REQUIRED)
    set(manual_page ${PROJECT_SOURCE_DIR}/docs/bramwick.1)
    set(manual_text ${PROJECT_BINARY_DIR}/bramwick.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manual_page})
    execute_process(COMMAND ${BRAMWICK_GROFF} -t -man -Tascii -P-cbu ${manual_page}
        COMMAND ${BRAMWICK_COL} -bx
        OUTPUT_VARIABLE manual RESULTS_VARIABLE render_results)
    if(NOT render_results STREQUAL "0;0")
        message(FATAL_ERROR "groff and col could not render ${manual_page}: ${render_results}")
    endif()
    bramwick_dos_text("${manual}" ${manual_text})
    # The short recipe for Windows, and the license as a Windows user opens
    # it: a .txt that Notepad takes.
    set(windows_readme ${PROJECT_BINARY_DIR}/README.txt)
    set(windows_license ${PROJECT_BINARY_DIR}/LICENSE.txt)
    bramwick_dos_copy(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${windows_readme})
    bramwick_dos_copy(${PROJECT_SOURCE_DIR}/LICENSE ${windows_license})

    install(TARGETS bramwick RUNTIME DESTINATION .)
    install(FILES ${manual_text} ${windows_readme} ${windows_license} DESTINATION .)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/board DESTINATION .)
else()
    include(${CMAKE_CURRENT_LIST_DIR}/package_documents.cmake)
    install(TARGETS bramwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${bramwick_manual_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    # The copyright, the changelog, the README and the examples: the example
    # board and the cron and systemd files of a nightly run.
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${bramwick_changelog_gz}
        ${bramwick_readme} DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/board ${PROJECT_SOURCE_DIR}/examples/scheduling
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
    # The license as the sources have it, beside the README; the .deb leaves
    # it out (cpack_generator_options.cmake), its copyright file states it.
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT license)
endif()

set(CPACK_PACKAGE_NAME bramwick)
set(CPACK_PACKAGE_VENDOR "bramwick developers")
# The project has no mail address of its own yet: one in a domain reserved
# for examples stands in, so that the field has the form Debian requires.
set(BRAMWICK_MAINTAINER "bramwick developers <bramwick@example.org>")
set(CPACK_PACKAGE_CONTACT "${BRAMWICK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "top ten downloads bulletin for a bulletin-board system")
# Lines kept short: dpkg shows the long description as it is written.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "bramwick counts the downloads in a bulletin-board system's caller log\n"
    "and writes a top ten bulletin for the board's callers, in ANSI colour\n"
    "and as plain text. It takes its settings from bramwick.cfg and asks\n"
    "nothing, so a nightly event can run it unattended.")
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME bramwick-${PROJECT_VERSION}-windows-x86_64)
else()
    set(CPACK_GENERATOR DEB TGZ)
endif()
set(CPACK_STRIP_FILES ON)
if(NOT WIN32)
    set(CPACK_BRAMWICK_OBJCOPY ${CMAKE_OBJCOPY})
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_binary_sections.cmake)
endif()
# Its staging folder and the packages go into the build folder, wherever cpack
# is run from: the source tree stays clean.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRAMWICK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# dpkg-shlibdeps (dpkg-dev) works out the libc6 and libstdc++6 versions the binary needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack's archive generators take CPACK_PACKAGING_INSTALL_PREFIX too, so /usr is set for the
# .deb alone; the .tar.gz keeps a relocatable bin/ and share/ at its top.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generator_options.cmake)

include(CPack)
