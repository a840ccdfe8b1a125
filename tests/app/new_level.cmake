# `autogun new-level NAME` in a copy of the real content: `autogun check` and `autogun playtest
# NAME` take the new level as it is (the bot clears it), Tiled's own reader opens its map when
# Tiled is installed, and a name in use or not a name is refused without touching the content.
#   cmake -DAUTOGUN=<program> -DSOURCE=<source tree> -DWORK=<folder> -P new_level.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SOURCE}/content DESTINATION ${WORK})
set(content ${WORK}/content)

execute_process(COMMAND ${AUTOGUN} new-level Cellar --content ${content} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "autogun new-level Cellar (exit ${rc}):\n${out}${err}")
endif()
foreach(f maps/Cellar.tmx scenes/Cellar.json)
  if(NOT EXISTS ${content}/${f})
    message(FATAL_ERROR "new-level did not write ${f}")
  endif()
endforeach()
file(READ ${content}/build.json build_after)
if(NOT build_after MATCHES "\"scene\": \"Cellar\"")
  message(FATAL_ERROR "build.json does not list the new level:\n${build_after}")
endif()

execute_process(COMMAND ${AUTOGUN} check --content ${content} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "autogun check refuses the new level (exit ${rc}):\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
                        ${AUTOGUN} playtest Cellar --content ${content} --minutes 2
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\"cleared\": true")
  message(FATAL_ERROR "the bot does not clear the new level (exit ${rc}):\n${out}${err}")
endif()

find_program(TILED tiled)
if(TILED)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                          ${TILED} --export-map json ${content}/maps/Cellar.tmx ${WORK}/Cellar.tmj
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/Cellar.tmj)
    message(FATAL_ERROR "Tiled cannot read the new map (exit ${rc}):\n${out}${err}")
  endif()
endif()

# Refused: the same name again, and names that are no scene names. Nothing is written then.
file(READ ${content}/build.json build_now)
foreach(args "Cellar" "../Cellar" "Two words" "")
  execute_process(COMMAND ${AUTOGUN} new-level ${args} --content ${content} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "autogun new-level \"${args}\" was taken:\n${out}${err}")
  endif()
endforeach()
file(READ ${content}/build.json build_later)
if(NOT build_later STREQUAL build_now)
  message(FATAL_ERROR "a refused new-level changed build.json")
endif()
file(REMOVE_RECURSE ${WORK})
