# Installed layout and the .tar.gz that CPack makes from it (debian/ makes
# the .deb from the same installation); on Windows a .zip of the program,
# its manual as text, a README.txt, the license and the example board.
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
    install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${bramwick_changelog_gz}
        ${bramwick_readme} DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/board ${PROJECT_SOURCE_DIR}/examples/scheduling
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
    # The license as the sources have it, beside the README; the .deb leaves
    # it out (debian/rules), its copyright file states it.
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME bramwick)
set(CPACK_PACKAGE_VENDOR "bramwick developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "top ten downloads bulletin for a bulletin-board system")
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME bramwick-${PROJECT_VERSION}-windows-x86_64)
else()
    set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_STRIP_FILES ON)
if(NOT WIN32)
    set(CPACK_BRAMWICK_OBJCOPY ${CMAKE_OBJCOPY})
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_binary_sections.cmake)
endif()
# Its staging folder and the packages go into the build folder, wherever cpack
# is run from: the source tree stays clean.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

include(CPack)
