# The engine is built in floors, one folder each: a source includes headers of its own folder
# and of lower floors only. An include that runs back up to a higher floor, or sideways to
# another folder on the same floor, ties two facilities that should not know each other.
# Run as: cmake -DPLATFORM=<source>/platform -P platform_floors.cmake
set(floors
  base 1
  store 2  core 2
  content 3
  render 4  physics 4  audio 4  services 4
  ui 5  particles 5  ads 5
  animation 6
  engine 7
  sdl 8  headless 8)
while(floors)
  list(POP_FRONT floors name rank)
  set(floor_${name} ${rank})
endwhile()

file(GLOB folders LIST_DIRECTORIES true RELATIVE "${PLATFORM}" "${PLATFORM}/*")
set(found "")
set(sources_seen 0)
foreach(folder ${folders})
  if(NOT IS_DIRECTORY "${PLATFORM}/${folder}")
    string(APPEND found "\n  ${folder}: a file outside every floor")
    continue()
  endif()
  if(NOT DEFINED floor_${folder})
    string(APPEND found "\n  ${folder}/: a folder with no floor (give it one in platform_floors.cmake)")
    continue()
  endif()
  file(GLOB_RECURSE sources "${PLATFORM}/${folder}/*.h" "${PLATFORM}/${folder}/*.cpp")
  foreach(source ${sources})
    math(EXPR sources_seen "${sources_seen} + 1")
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"platform/")
    foreach(line ${lines})
      if(NOT line MATCHES "\"platform/([A-Za-z0-9_]+)/")
        string(APPEND found "\n  ${folder}/: ${line} (a header outside every floor)")
        continue()
      endif()
      set(target ${CMAKE_MATCH_1})
      if(target STREQUAL folder)
        continue()
      endif()
      if(NOT DEFINED floor_${target})
        string(APPEND found "\n  ${source}: ${line} (the folder ${target}/ has no floor)")
      elseif(floor_${target} GREATER floor_${folder})
        string(APPEND found "\n  ${source}: ${line} (back up from floor ${floor_${folder}} to ${floor_${target}})")
      elseif(floor_${target} EQUAL floor_${folder})
        string(APPEND found "\n  ${source}: ${line} (sideways on floor ${floor_${folder}})")
      endif()
    endforeach()
  endforeach()
endforeach()
if(sources_seen EQUAL 0)
  message(FATAL_ERROR "no platform sources under ${PLATFORM}")
endif()
if(found)
  message(FATAL_ERROR "platform includes that leave their floor:${found}")
endif()
