# Lays out the content as it ships: a fresh copy of the content folder, the UI font under
# fonts/ (when FONT names one: a phone has no system font; a desktop uses its own), and the
# copy's own index.json.
#   cmake -DCONTENT=content -DFONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -DOUT=build/content
#         -P tools/package_content.cmake
# The desktop build puts this beside the program (FONT empty); the Android build makes its
# assets with it.
cmake_minimum_required(VERSION 3.20)
foreach(v CONTENT FONT OUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "package_content.cmake needs -D${v}=...")
  endif()
endforeach()
if(NOT EXISTS "${CONTENT}/build.json")
  message(FATAL_ERROR "${CONTENT} is not a content folder (no build.json)")
endif()
if(NOT FONT STREQUAL "" AND NOT EXISTS "${FONT}")
  message(FATAL_ERROR "no UI font at ${FONT} (Debian: fonts-dejavu-core)")
endif()
file(REMOVE_RECURSE "${OUT}")
# The notes for designers (*.md) stay in the source tree: the game never reads them.
file(COPY "${CONTENT}/" DESTINATION "${OUT}" PATTERN "index.json" EXCLUDE PATTERN "*.md" EXCLUDE)
if(NOT FONT STREQUAL "")
  file(COPY "${FONT}" DESTINATION "${OUT}/fonts")
  get_filename_component(font_name "${FONT}" NAME)
  if(NOT font_name STREQUAL "DejaVuSans.ttf")
    file(RENAME "${OUT}/fonts/${font_name}" "${OUT}/fonts/DejaVuSans.ttf")
  endif()
endif()
set(DIRS "${OUT}")
include("${CMAKE_CURRENT_LIST_DIR}/content_index.cmake")
