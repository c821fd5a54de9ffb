# The manual page and the changelog as Debian installs them: compressed with
# gzip -9, without the name and time stamp of the file in the archive, so the
# same sources give the same package. Made when the project is configured; a
# change of either configures it again.
find_program(BRAMWICK_GZIP gzip REQUIRED)

function(bramwick_gzip source target)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    execute_process(COMMAND ${BRAMWICK_GZIP} -9nc ${source} OUTPUT_FILE ${target}
        RESULT_VARIABLE gzip_result)
    if(NOT gzip_result EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${source}")
    endif()
endfunction()

set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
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
