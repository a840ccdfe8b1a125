# Installs the build into a scratch DESTDIR and runs `autogun check` from there, with the
# source tree out of reach; checks that each PNG icon has the size its folder says, and
# validates the desktop entry and AppStream metadata (install-deps installs both validators;
# without them the test fails).
set(dest ${BUILD}/install-test)
file(REMOVE_RECURSE ${dest})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${dest} ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f usr/bin/autogun usr/share/autogun/content/build.json usr/share/autogun/content/fonts/DejaVuSans.ttf
          usr/share/applications/autogun.desktop usr/share/icons/hicolor/scalable/apps/autogun.svg
          usr/share/icons/hicolor/48x48/apps/autogun.png usr/share/icons/hicolor/64x64/apps/autogun.png
          usr/share/icons/hicolor/128x128/apps/autogun.png usr/share/icons/hicolor/256x256/apps/autogun.png
          usr/share/icons/hicolor/512x512/apps/autogun.png
          usr/share/metainfo/io.github.autogun.Autogun.metainfo.xml)
  if(NOT EXISTS ${dest}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
execute_process(COMMAND ${dest}/usr/bin/autogun check RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "content OK: .* in ${dest}/usr/share/autogun/content")
  message(FATAL_ERROR "the installed autogun check: ${rc}\n${out}${err}")
endif()
foreach(size 48 64 128 256 512)
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  file(READ ${dest}/usr/share/icons/hicolor/${size}x${size}/apps/autogun.png head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 32 8 w)
  string(SUBSTRING "${head}" 40 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT w EQUAL size OR NOT h EQUAL size)
    message(FATAL_ERROR "icons/hicolor/${size}x${size}/apps/autogun.png is ${w}x${h}")
  endif()
endforeach()
find_program(DFV desktop-file-validate)
if(NOT DFV)
  message(FATAL_ERROR "desktop-file-validate is missing: run scripts/install-deps (desktop-file-utils)")
endif()
execute_process(COMMAND ${DFV} ${dest}/usr/share/applications/autogun.desktop RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "error")
  message(FATAL_ERROR "desktop-file-validate failed:\n${out}")
endif()
find_program(ASC appstreamcli)
if(NOT ASC)
  message(FATAL_ERROR "appstreamcli is missing: run scripts/install-deps (appstream)")
endif()
execute_process(COMMAND ${ASC} validate --no-net ${dest}/usr/share/metainfo/io.github.autogun.Autogun.metainfo.xml
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate failed:\n${out}")
endif()
file(REMOVE_RECURSE ${dest})
