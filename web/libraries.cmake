# The web build's libraries, included by CMakeLists.txt when Emscripten compiles (`make web`):
#
#   emcmake cmake -S . -B build/web-build -DAUTOGUN_WEB_DEPS=<prefix from scripts/build-web-deps>
#
# The libraries come from scripts/build-web-deps (Debian's sources, built once); the header-only
# ones (nlohmann-json, GLM, CLI11) are Debian's own headers, reached through a folder that holds
# nothing else, so that no header of the machine's C library is seen.
enable_language(C)
if(NOT AUTOGUN_WEB_DEPS OR NOT EXISTS ${AUTOGUN_WEB_DEPS}/.complete)
  message(FATAL_ERROR "AUTOGUN_WEB_DEPS must name the prefix that scripts/build-web-deps prints")
endif()
set(AUTOGUN_WEB_OUT ${CMAKE_BINARY_DIR}/../web CACHE PATH "Where the page is laid out")
get_filename_component(AUTOGUN_WEB_OUT ${AUTOGUN_WEB_OUT} ABSOLUTE)

# Emscripten's own sysroot has package files for its SDL port (which downloads): ours are named.
foreach(pkg SDL2 SDL2_image SDL2_mixer SDL2_ttf freetype box2d pugixml)
  set(${pkg}_DIR ${AUTOGUN_WEB_DEPS}/lib/cmake/${pkg} CACHE PATH "" FORCE)
endforeach()
list(APPEND CMAKE_PREFIX_PATH ${AUTOGUN_WEB_DEPS})
list(APPEND CMAKE_FIND_ROOT_PATH ${AUTOGUN_WEB_DEPS})
find_package(SDL2 CONFIG REQUIRED)
# SDL_image reads PNG with its bundled stb loader, yet its package file asks for libpng all
# the same: an empty stand-in answers.
add_library(PNG::PNG INTERFACE IMPORTED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(freetype CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(box2d CONFIG REQUIRED)
find_package(pugixml CONFIG REQUIRED)
# Static SDL libraries name their own dependencies by the names of a desktop build: the
# -static targets are the ones installed here.
foreach(lib SDL2 SDL2_image SDL2_mixer SDL2_ttf)
  if(NOT TARGET ${lib}::${lib} AND TARGET ${lib}::${lib}-static)
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()

add_library(autogun_web_sqlite STATIC IMPORTED)
set_target_properties(autogun_web_sqlite PROPERTIES IMPORTED_LOCATION ${AUTOGUN_WEB_DEPS}/lib/libsqlite3.a
                      INTERFACE_INCLUDE_DIRECTORIES ${AUTOGUN_WEB_DEPS}/include)
add_library(SQLite::SQLite3 ALIAS autogun_web_sqlite)
add_library(autogun_web_zlib STATIC IMPORTED)
set_target_properties(autogun_web_zlib PROPERTIES IMPORTED_LOCATION ${AUTOGUN_WEB_DEPS}/lib/libz.a
                      INTERFACE_INCLUDE_DIRECTORIES ${AUTOGUN_WEB_DEPS}/include)
add_library(ZLIB::ZLIB ALIAS autogun_web_zlib)

set(headers ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${headers})
foreach(dir nlohmann glm CLI)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing (scripts/install-deps)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${headers}/${dir} SYMBOLIC)
endforeach()
foreach(lib nlohmann_json::nlohmann_json glm::glm CLI11::CLI11)
  string(REPLACE "::" "_" name ${lib})
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${headers})
  add_library(${lib} ALIAS ${name})
endforeach()

# Standard headers that Emscripten's libc++ 13 has under another name (web/compat).
include_directories(SYSTEM ${CMAKE_CURRENT_LIST_DIR}/compat)
# The game catches C++ exceptions (a store that cannot be used, bad content values).
string(APPEND CMAKE_CXX_FLAGS " -fexceptions")
# web/compat/coroutine gives the standard names to the experimental coroutine types.
string(APPEND CMAKE_CXX_FLAGS " -Wno-deprecated-experimental-coroutine")
# A browser has no system fonts to take the UI font from: the content carries it.
set(AUTOGUN_BUNDLE_FONT ON)
# Fortify and RELRO are for a native program's libc and loader; a page has neither.
set(AUTOGUN_HARDEN OFF)
