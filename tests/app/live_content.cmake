# A build folder plays and checks the source tree's content itself: an edit is seen at once,
# without building. The build folder names its source tree's content (content-source.txt, written
# at configure time); a copy of the program in a scratch "build folder" naming a scratch "source
# tree" sees an edited scene there on the next `autogun check` and `autogun sim`.
#   cmake -DAUTOGUN=<program> -DBUILD=<build folder> -DSOURCE=<source tree> -DWORK=<folder> -P live_content.cmake
file(READ ${BUILD}/content-source.txt named)
string(STRIP "${named}" named)
if(NOT named STREQUAL "${SOURCE}/content")
  message(FATAL_ERROR "the build folder names \"${named}\" as its content, not ${SOURCE}/content")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/build ${WORK}/src)
file(COPY ${SOURCE}/content DESTINATION ${WORK}/src)
file(COPY ${AUTOGUN} DESTINATION ${WORK}/build)
file(WRITE ${WORK}/build/content-source.txt "${WORK}/src/content\n")
set(game ${WORK}/build/autogun)

execute_process(COMMAND ${game} check RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "content OK: .* in ${WORK}/src/content\n")
  message(FATAL_ERROR "before the edit, autogun check (exit ${rc}) did not check the scratch source tree:\n${out}${err}")
endif()

# The designer's edit: a template name mistyped in level 1's scene. No build runs.
file(READ ${WORK}/src/content/scenes/Level1.json scene)
string(REPLACE "\"template\": \"Joystick\"" "\"template\": \"Joystik\"" edited "${scene}")
if(edited STREQUAL scene)
  message(FATAL_ERROR "scenes/Level1.json has no Joystick instance to edit")
endif()
file(WRITE ${WORK}/src/content/scenes/Level1.json "${edited}")

execute_process(COMMAND ${game} check RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT out MATCHES "scenes/Level1.json: no template named \"Joystik\"")
  message(FATAL_ERROR "after the edit, autogun check (exit ${rc}) did not see it:\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ${game} sim Level1 --frames 1
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 3 OR NOT err MATCHES "Joystik")
  message(FATAL_ERROR "after the edit, autogun sim (exit ${rc}) did not play the edited scene:\n${out}${err}")
endif()

# Put right, it checks clean again at once.
file(WRITE ${WORK}/src/content/scenes/Level1.json "${scene}")
execute_process(COMMAND ${game} check RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "after undoing the edit, autogun check (exit ${rc}):\n${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK})
