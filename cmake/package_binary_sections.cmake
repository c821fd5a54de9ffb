# Run by cpack on its staging folder, after the stripped install: the program
# loses the compilers' .comment section too, as a distribution's own packages
# do; it tells nothing at run time.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*bramwick")
list(FILTER programs INCLUDE REGEX "/bin/bramwick$")
if(NOT programs)
    message(FATAL_ERROR "no bin/bramwick below ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
    execute_process(COMMAND ${CPACK_BRAMWICK_OBJCOPY} --remove-section=.comment ${program}
        RESULT_VARIABLE objcopy_result)
    if(NOT objcopy_result EQUAL 0)
        message(FATAL_ERROR "objcopy could not remove .comment from ${program}")
    endif()
endforeach()
