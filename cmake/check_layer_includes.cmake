# Compiles one probe per header with a layer's include folders, as the layer's
# own sources are compiled: the headers in REACHABLE (its own layer's and those
# below) must compile, those in UNREACHABLE (the layers above) must fail for
# not being found. The reachable ones are the control: a probe that cannot
# compile at all would otherwise pass as refused. Also refuses a quoted include
# of the layer's sources that climbs out of its folder with "..", the one way
# the search of an including file's own folder could reach another layer.
#
#   cmake -DCOMPILER=c++ -DINCLUDES=dir;... -DREACHABLE=x.hpp;... -DUNREACHABLE=y.hpp;...
#         -DSOURCES=src/<layer> -DWORK=<folder> -P check_layer_includes.cmake

foreach(variable COMPILER INCLUDES REACHABLE SOURCES WORK)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

set(flags -std=c++20 -fsyntax-only)
foreach(folder IN LISTS INCLUDES)
    list(APPEND flags -I${folder})
endforeach()

file(MAKE_DIRECTORY ${WORK})
set(failures "")

# Writes a probe that includes `header` alone and compiles it.
function(compile_probe header result_var output_var)
    string(MAKE_C_IDENTIFIER ${header} probe)
    set(source ${WORK}/${probe}.cpp)
    file(WRITE ${source} "#include \"${header}\"\n")
    execute_process(COMMAND ${COMPILER} ${flags} ${source}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${result_var} ${result} PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

foreach(header IN LISTS REACHABLE)
    compile_probe(${header} result output)
    if(NOT result EQUAL 0)
        string(APPEND failures "\"${header}\" should compile with ${INCLUDES}:\n${output}\n")
    endif()
endforeach()

foreach(header IN LISTS UNREACHABLE)
    compile_probe(${header} result output)
    if(result EQUAL 0)
        string(APPEND failures "\"${header}\" compiled with ${INCLUDES}: it lies above the layer\n")
    else()
        string(FIND "${output}" "${header}" named)
        # Failing for another reason would prove nothing about the folders.
        if(named EQUAL -1 OR NOT output MATCHES "No such file|not found")
            string(APPEND failures "\"${header}\" failed for another reason than not being found:\n"
                "${output}\n")
        endif()
    endif()
endforeach()

file(GLOB_RECURSE sources ${SOURCES}/*.cpp ${SOURCES}/*.hpp)
foreach(source IN LISTS sources)
    file(STRINGS ${source} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\./")
    if(climbing)
        string(APPEND failures "${source} includes through \"..\": ${climbing}\n")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
list(LENGTH REACHABLE reachable)
list(LENGTH UNREACHABLE unreachable)
message(STATUS "${reachable} headers compile, ${unreachable} of the layers above are not found")
