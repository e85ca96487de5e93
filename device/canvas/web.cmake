# The device library for WebAssembly: the core, the headless backend and the
# canvas; no window (no SDL2), no terminal and no libpng (both need zlib). The screen font is made by a native build's font
# generator, given as BEZIER_FONTGEN.
set(BEZIER_FONTGEN "" CACHE FILEPATH "fontgen of a native build (make web passes it)")
if(NOT EXISTS "${BEZIER_FONTGEN}")
  message(FATAL_ERROR "The WebAssembly build needs BEZIER_FONTGEN, the font generator of a "
                      "native build (make web passes it).")
endif()
set(fontinclude ${CMAKE_CURRENT_BINARY_DIR}/font8x8.inc)
add_custom_command(OUTPUT ${fontinclude}
    COMMAND ${BEZIER_FONTGEN} ${BEZIER_CONSOLEFONT} ${fontinclude}
    DEPENDS ${BEZIER_FONTGEN} ${BEZIER_CONSOLEFONT}
    COMMENT "Making the 8 x 8 screen font from ${BEZIER_CONSOLEFONT}")
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/fontgen.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/window.cpp ${CMAKE_CURRENT_SOURCE_DIR}/png.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/terminal.cpp ${CMAKE_CURRENT_SOURCE_DIR}/terminalframe.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/cells.cpp)
add_library(device STATIC ${sources} ${fontinclude} canvas/canvas.cpp canvas/nopng.cpp)
target_include_directories(device PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_compile_definitions(device PRIVATE BEZIER_VERSION="${PROJECT_VERSION}")
