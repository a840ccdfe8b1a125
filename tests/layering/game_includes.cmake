# The game's behaviours see the engine only through its public headers: no engine-internal
# header (platform/*_internal.h), no backend (platform/sdl/, platform/headless/) and no Box2D.
# Run as: cmake -DGAME=<source>/game -P game_includes.cmake
file(GLOB_RECURSE sources "${GAME}/*.h" "${GAME}/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no game sources under ${GAME}")
endif()
set(found "")
foreach(source ${sources})
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "platform/[A-Za-z0-9_/]*_internal\\.h" OR line MATCHES "platform/(sdl|headless)/"
       OR line MATCHES "<box2d/")
      string(APPEND found "\n  ${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "game code includes engine internals:${found}")
endif()
