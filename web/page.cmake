# The web build's program and page, included by CMakeLists.txt when Emscripten compiles: the
# game as autogun.js + autogun.wasm beside its page, manifest, service worker, icons and the
# content as one archive.

target_link_options(autogun PRIVATE
  -fexceptions
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  # Stored settings live in IndexedDB (the page mounts it before the game starts).
  -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,addRunDependency,removeRunDependency,ccall]
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sMIN_WEBGL_VERSION=1
  # JavaScript helpers that SDL's audio calls (Emscripten's SDL port would pull them in).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/sdl_js_helpers.json)
# The page is ours (web/index.html): the program is linked as a script, without emcc's page.
set_target_properties(autogun PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${AUTOGUN_WEB_OUT})

# The page: index.html, the manifest, the service worker (its cache named after this build's
# files, so that a new build replaces the old cache), the icons and content.zip.
add_custom_target(autogun_page ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DCONTENT=${AUTOGUN_BUILD_CONTENT}
          -DOUT=${AUTOGUN_WEB_OUT} -P ${CMAKE_CURRENT_LIST_DIR}/lay_out_page.cmake
  COMMENT "Laying out the page in ${AUTOGUN_WEB_OUT}" VERBATIM)
add_dependencies(autogun_page autogun autogun_content)
