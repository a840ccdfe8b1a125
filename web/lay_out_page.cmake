# Lays out the page beside the compiled game (autogun.js, autogun.wasm already in OUT): the page,
# its script, manifest, icons, the content as one archive, and the service worker with a cache
# version made from this build's files.
#   cmake -DSOURCE=<repository> -DCONTENT=<content as it ships> -DOUT=build/web -P web/lay_out_page.cmake
cmake_minimum_required(VERSION 3.20)
foreach(v SOURCE CONTENT OUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "lay_out_page.cmake needs -D${v}=...")
  endif()
endforeach()
set(web ${SOURCE}/web)
file(MAKE_DIRECTORY ${OUT}/icons)
foreach(f index.html page.js manifest.webmanifest)
  configure_file(${web}/${f} ${OUT}/${f} COPYONLY)
endforeach()
foreach(size 192 512)
  configure_file(${SOURCE}/packaging/icons/${size}x${size}/autogun.png ${OUT}/icons/${size}.png COPYONLY)
endforeach()

# The archive is read through the file layer exactly as `autogun sim --content x.zip` reads one.
# Entries are packed in name order with one fixed time, so that the same content gives the
# same archive (and the same cache version).
file(GLOB_RECURSE entries RELATIVE ${CONTENT} ${CONTENT}/*)
list(SORT entries)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/content.zip.new --format=zip "--mtime=2020-01-01 00:00:00 UTC"
                        -- ${entries}
                WORKING_DIRECTORY ${CONTENT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot pack ${CONTENT} into ${OUT}/content.zip")
endif()
file(SHA256 ${OUT}/content.zip.new new_hash)
set(old_hash "")
if(EXISTS ${OUT}/content.zip)
  file(SHA256 ${OUT}/content.zip old_hash)
endif()
if(new_hash STREQUAL old_hash)
  file(REMOVE ${OUT}/content.zip.new)
else()
  file(RENAME ${OUT}/content.zip.new ${OUT}/content.zip)
endif()

set(all "")
foreach(f autogun.js autogun.wasm content.zip index.html page.js manifest.webmanifest)
  if(NOT EXISTS ${OUT}/${f})
    message(FATAL_ERROR "${OUT}/${f} is missing")
  endif()
  file(SHA256 ${OUT}/${f} h)
  string(APPEND all "${h}")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 VERSION)
configure_file(${web}/sw.js ${OUT}/sw.js @ONLY)
