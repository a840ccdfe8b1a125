# `autogun play` started with no display: it says so and fails, rather than running a game
# nobody can see on SDL's offscreen driver. A machine where SDL still finds a real display
# (a console with a GPU, a compositor on its default socket) may run it: the log then names
# that driver, which must not be one that draws nowhere. The message goes to the log as well.
#   cmake -DAUTOGUN=<program> -DWORK=<folder> -P play_without_display.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
          ${AUTOGUN} play --store ${WORK} --quit-after 1
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(err MATCHES "no display: set DISPLAY, or use autogun sim")
  if(rc EQUAL 0)
    message(FATAL_ERROR "the game said it has no display but exited with 0")
  endif()
  # The log says so too, under the run's header (a player who started it from a menu sees no
  # standard error).
  file(READ ${WORK}/autogun.log log)
  if(NOT log MATCHES "==== autogun [0-9.]+, renderer none, started at [0-9-]+ [0-9:]+\n"
     OR NOT log MATCHES "[0-9:] \\[warning\\] no display: set DISPLAY, or use autogun sim")
    message(FATAL_ERROR "the log lacks the run's header or the message:\n${log}")
  endif()
  return()
endif()
file(READ ${WORK}/autogun.log log)
string(REGEX MATCH "video driver: [A-Za-z0-9_]+" driver "${log}")
if(driver STREQUAL "")
  message(FATAL_ERROR "no message and no video driver in the log (exit ${rc}):\n${err}\n${log}")
endif()
if(driver MATCHES "offscreen|dummy")
  message(FATAL_ERROR "the game ran without a display (${driver}), exit ${rc}:\n${err}")
endif()
message(STATUS "a display was found all the same: ${driver}")
