# The screen fonts: px_fontconv converts the system's console fonts into the
# 8 x 8 and 8 x 16 glyph tables of code page 437 when the program is built.
# Fonts are searched in the order listed; the first one that holds a
# character gives its glyph.

find_package(ZLIB REQUIRED)

set(PX_CONSOLE_FONT_DIR /usr/share/consolefonts CACHE PATH
    "Folder of the console fonts the screen fonts are converted from")
set(PX_FONTS_8X16 FullGreek-VGA16.psf.gz Uni2-VGA16.psf.gz)
set(PX_FONTS_8X8 FullGreek-VGA8.psf.gz Uni2-VGA8.psf.gz)
# The 8-row fonts carry shapes of other characters where code page 437 has
# its Greek letters and signs (224..239); those glyphs are reduced from the
# 16-row ones instead.
set(PX_FONTS_8X8_REDUCED 224-239)

set(PX_FONT_FILES_8X16 "")
set(PX_FONT_FILES_8X8 "")
set(PX_FONTS_MISSING "")
foreach(kind 8X16 8X8)
  foreach(name ${PX_FONTS_${kind}})
    set(path ${PX_CONSOLE_FONT_DIR}/${name})
    if(NOT EXISTS ${path})
      list(APPEND PX_FONTS_MISSING ${path})
    endif()
    list(APPEND PX_FONT_FILES_${kind} ${path})
  endforeach()
endforeach()
if(PX_FONTS_MISSING)
  list(JOIN PX_FONTS_MISSING "\n  " missing)
  message(FATAL_ERROR
    "The console fonts that the screen fonts are made from are missing:\n  ${missing}\n"
    "Install the Debian package console-setup-linux (scripts/setup-debian.sh does), "
    "or point PX_CONSOLE_FONT_DIR at a folder that holds these files.")
endif()

add_executable(px_fontconv
  ${PROJECT_SOURCE_DIR}/tools/fontconv/fontconv.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/cp437.cpp)
target_include_directories(px_fontconv PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(px_fontconv PRIVATE ZLIB::ZLIB)

set(PX_SCREEN_FONTS_CPP ${PROJECT_BINARY_DIR}/generated/screen_fonts_data.cpp)
add_custom_command(
  OUTPUT ${PX_SCREEN_FONTS_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
  COMMAND px_fontconv ${PX_SCREEN_FONTS_CPP} --8x16 ${PX_FONT_FILES_8X16} --8x8 ${PX_FONT_FILES_8X8} --reduce ${PX_FONTS_8X8_REDUCED}
  DEPENDS px_fontconv ${PX_FONT_FILES_8X16} ${PX_FONT_FILES_8X8}
  COMMENT "Converting console fonts into the screen fonts"
  VERBATIM)
target_sources(px_platform PRIVATE ${PX_SCREEN_FONTS_CPP})
