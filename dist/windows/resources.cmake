# The Windows programs' resources, compiled by mingw's windres: the icon (16, 32, 48 and 256
# pixels, drawn by a native build's icon generator: BEZIER_ICONS is its icons folder), a
# VERSIONINFO of the project's version and the application manifest, one .rc per program
# made from program.rc.in.
set(BEZIER_ICONS "" CACHE PATH "The icons of a native build (make windows passes the folder)")
set(windowsiconsizes 16 32 48 256)
set(windowsicon ${CMAKE_BINARY_DIR}/resources/bezierview.ico)
set(iconpngs)
foreach(size ${windowsiconsizes})
  if(NOT EXISTS ${BEZIER_ICONS}/bezierview-${size}.png)
    message(FATAL_ERROR "A Windows build needs BEZIER_ICONS, the icons folder of a native build "
                        "(make windows passes it): no bezierview-${size}.png in '${BEZIER_ICONS}'")
  endif()
  list(APPEND iconpngs ${BEZIER_ICONS}/bezierview-${size}.png)
endforeach()
find_program(ICOTOOL icotool REQUIRED)  # Debian's icoutils
# The 256-pixel image is kept as PNG inside the icon, as Windows's own icons have it.
list(POP_BACK iconpngs largest)
add_custom_command(OUTPUT ${windowsicon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
    COMMAND ${ICOTOOL} -c -o ${windowsicon} ${iconpngs} --raw=${largest}
    DEPENDS ${iconpngs} ${largest}
    COMMENT "Making the Windows icon")
add_custom_target(windowsicon DEPENDS ${windowsicon})

# bezier_windows_resources(TARGET PROGRAM DESCRIPTION): PROGRAM.exe's resources into TARGET.
function(bezier_windows_resources target PROGRAM DESCRIPTION)
  set(ICON ${windowsicon})
  set(MANIFEST ${CMAKE_BINARY_DIR}/resources/${PROGRAM}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/dist/windows/program.manifest.in ${MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/dist/windows/program.rc.in
                 ${CMAKE_BINARY_DIR}/resources/${PROGRAM}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/resources/${PROGRAM}.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/resources/${PROGRAM}.rc PROPERTIES
                              OBJECT_DEPENDS "${windowsicon};${MANIFEST}")
  add_dependencies(${target} windowsicon)
endfunction()
