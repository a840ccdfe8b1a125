# Installs the build into a scratch DESTDIR and runs `autogun check` from there, with the
# source tree out of reach; validates the desktop entry and AppStream metadata when the tools
# are present.
set(dest ${BUILD}/install-test)
file(REMOVE_RECURSE ${dest})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${dest} ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f usr/bin/autogun usr/share/autogun/content/build.json usr/share/autogun/content/fonts/DejaVuSans.ttf
          usr/share/applications/autogun.desktop usr/share/icons/hicolor/scalable/apps/autogun.svg
          usr/share/metainfo/io.github.autogun.Autogun.metainfo.xml)
  if(NOT EXISTS ${dest}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
execute_process(COMMAND ${dest}/usr/bin/autogun check RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "content OK: .* in ${dest}/usr/share/autogun/content")
  message(FATAL_ERROR "the installed autogun check: ${rc}\n${out}${err}")
endif()
find_program(DFV desktop-file-validate)
if(DFV)
  execute_process(COMMAND ${DFV} ${dest}/usr/share/applications/autogun.desktop RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate failed")
  endif()
endif()
find_program(ASC appstreamcli)
if(ASC)
  execute_process(COMMAND ${ASC} validate --no-net ${dest}/usr/share/metainfo/io.github.autogun.Autogun.metainfo.xml
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate failed:\n${out}")
  endif()
endif()
file(REMOVE_RECURSE ${dest})
