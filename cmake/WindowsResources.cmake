# What Windows users see of a program in Explorer and what Windows reads before it starts: the
# icon, made from src/gui/kolvane.svg with rsvg-convert and icotool (Debian's librsvg2-bin and
# icoutils); the version; and the application manifest: UTF-8 as the ANSI code page, paths
# longer than MAX_PATH, and sharp text on every monitor.
#   kolvane_windows_resources(TARGET "File description")
enable_language(RC)
set(KOLVANE_ICON_SVG ${CMAKE_CURRENT_LIST_DIR}/../src/gui/kolvane.svg)
set(KOLVANE_RESOURCE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/windows)

function(kolvane_windows_icon output)
  if(TARGET kolvane_icon)
    return()
  endif()
  find_program(KOLVANE_RSVG_CONVERT rsvg-convert REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  find_program(KOLVANE_ICOTOOL icotool REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  set(sizes 16 24 32 48 64 256)
  set(pngs)
  set(commands)
  foreach(size IN LISTS sizes)
    set(png ${CMAKE_BINARY_DIR}/icon/kolvane-${size}.png)
    list(APPEND pngs ${png})
    list(APPEND commands COMMAND ${KOLVANE_RSVG_CONVERT} -w ${size} -h ${size} -o ${png}
                                 ${KOLVANE_ICON_SVG})
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icon
    ${commands}
    COMMAND ${KOLVANE_ICOTOOL} -c -o ${output} ${pngs}
    DEPENDS ${KOLVANE_ICON_SVG}
    COMMENT "Making the Windows icon from kolvane.svg")
  add_custom_target(kolvane_icon DEPENDS ${output})
endfunction()

function(kolvane_windows_resources target description)
  set(KOLVANE_RC_ICON ${CMAKE_BINARY_DIR}/icon/kolvane.ico)
  kolvane_windows_icon(${KOLVANE_RC_ICON})
  set(KOLVANE_RC_NAME ${target})
  set(KOLVANE_RC_DESCRIPTION ${description})
  set(KOLVANE_RC_VERSION_DOTS ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(KOLVANE_RC_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(KOLVANE_RC_MANIFEST ${dir}/${target}.exe.manifest)
  configure_file(${KOLVANE_RESOURCE_TEMPLATES}/program.manifest.in ${KOLVANE_RC_MANIFEST} @ONLY)
  configure_file(${KOLVANE_RESOURCE_TEMPLATES}/program.rc.in ${dir}/${target}.rc @ONLY)
  # windres reads the icon and the manifest when it compiles the script.
  set_source_files_properties(${dir}/${target}.rc PROPERTIES
                              OBJECT_DEPENDS "${KOLVANE_RC_ICON};${KOLVANE_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  add_dependencies(${target} kolvane_icon)
endfunction()
