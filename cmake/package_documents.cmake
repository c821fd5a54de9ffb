# The manual page and the changelog as Debian installs them: compressed with
# gzip -9, without the name and time stamp of the file in the archive, so the
# same sources install the same bytes; and the README without what lives only
# in the sources. Made when the project is configured; a change of any of them
# configures it again.
find_program(BRAMWICK_GZIP gzip REQUIRED)

function(bramwick_gzip source target)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    execute_process(COMMAND ${BRAMWICK_GZIP} -9nc ${source} OUTPUT_FILE ${target}
        RESULT_VARIABLE gzip_result)
    if(NOT gzip_result EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${source}")
    endif()
endfunction()

set(changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
# The package's version is the project's: its changelog must name it at the top.
file(STRINGS ${changelog} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^bramwick \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "${changelog} begins with \"${changelog_top}\": "
        "its first entry must be that of version ${PROJECT_VERSION}")
endif()

set(documents ${PROJECT_BINARY_DIR}/package-documents)
file(MAKE_DIRECTORY ${documents})
set(bramwick_manual_gz ${documents}/bramwick.1.gz)
set(bramwick_changelog_gz ${documents}/changelog.gz)
bramwick_gzip(${PROJECT_SOURCE_DIR}/docs/bramwick.1 ${bramwick_manual_gz})
bramwick_gzip(${changelog} ${bramwick_changelog_gz})

# The README as the package installs it, beside the examples but without the
# sources: the pictures (docs/*.png, between the marks "<!-- pictures" and
# "<!-- end of pictures -->") are left out, and a link into a folder of the
# sources that the package lacks keeps its text alone.
set(readme ${PROJECT_SOURCE_DIR}/README.md)
set(bramwick_readme ${documents}/README.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme})
file(READ ${readme} readme_text)
set(pictures_end_mark "<!-- end of pictures -->\n")
string(FIND "${readme_text}" "<!-- pictures" pictures_start)
string(FIND "${readme_text}" "${pictures_end_mark}" pictures_end)
if(pictures_start EQUAL -1 OR pictures_end LESS pictures_start)
    message(FATAL_ERROR "${readme} lacks the marks around its pictures")
endif()
string(LENGTH "${pictures_end_mark}" pictures_end_length)
math(EXPR after_pictures "${pictures_end} + ${pictures_end_length}")
string(SUBSTRING "${readme_text}" 0 ${pictures_start} readme_before)
string(SUBSTRING "${readme_text}" ${after_pictures} -1 readme_after)
# The blank line after the pictures goes with them.
string(REGEX REPLACE "^\n" "" readme_after "${readme_after}")
string(REGEX REPLACE "\\[([^]\n]*)\\]\\((bench|docs|fuzz|src|tests)/[^)\n]*\\)" "\\1"
    readme_installed "${readme_before}${readme_after}")
if(readme_installed MATCHES "\\((docs/[^)\n]*)\\)")
    message(FATAL_ERROR "the installed README would still point at ${CMAKE_MATCH_1}")
endif()
file(WRITE ${bramwick_readme} "${readme_installed}")
