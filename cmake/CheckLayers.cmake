# Fails when an include runs against the layers of src/: a stage of the build route that includes
# its facade, the ground floor of types that includes a stage, a front end that includes a core
# internal, or the two routes and the platform that include each other.
# Run as: cmake -DSOURCE_DIR=<top of the tree> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.20)
# What a front end may include of the build route: its facades and the plain types.
set(public_docbuild docbuild/build.h docbuild/types.h docbuild/typeset.h docbuild/last_build.h
                    docbuild/thumbnail.h)
# The facades, which only the front ends, each other and the tests include.
set(facades docbuild/build.h docbuild/typeset.h)

set(faults "")
function(check_file file)
  file(STRINGS ${file} lines REGEX "^#include \"")
  file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
  get_filename_component(base ${file} NAME)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    set(fault "")
    if(name MATCHES "^src/core/docbuild/")
      if(base STREQUAL "types.h" AND included MATCHES "^docbuild/")
        set(fault "the ground floor includes a stage")
      elseif(included IN_LIST facades AND NOT base MATCHES "_test\\.cpp$" AND
             NOT "docbuild/${base}" IN_LIST facades AND NOT base MATCHES "^(build|typeset)\\.cpp$")
        set(fault "a stage includes the facade")
      elseif(included MATCHES "^generate/")
        set(fault "the build route includes the figure-document route")
      endif()
    elseif(name MATCHES "^src/core/generate/" AND included MATCHES "^docbuild/")
      set(fault "the figure-document route includes the build route")
    elseif(name MATCHES "^src/core/platform/" AND included MATCHES "^(docbuild|generate)/")
      set(fault "the platform includes a route")
    elseif(name MATCHES "^src/(gui|cli)/" AND included MATCHES "^docbuild/" AND
           NOT included IN_LIST public_docbuild)
      set(fault "a front end includes a core internal")
    endif()
    if(fault)
      set(faults "${faults}\n  ${name}: ${fault}: ${included}")
      set(faults "${faults}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(file IN LISTS files)
  check_file(${file})
endforeach()
if(faults)
  message(FATAL_ERROR "includes against the layers:${faults}")
endif()
list(LENGTH files count)
message(STATUS "includes follow the layers: ${count} files")
