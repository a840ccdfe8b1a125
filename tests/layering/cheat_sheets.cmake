# Every engine header a game or another floor reads opens with its calls, one line each, in the
# comment at its top:
#   //   physics::raycast(from, dir, max)          the first collider along a ray
# A call listed there that the header (or a platform header it includes) no longer declares
# makes the sheet a lie, and so does a header without one. Internal headers (*_internal.h) and
# the backends (sdl/, headless/), which only the programs that open a window include, are left
# out.
# Run as: cmake -DPLATFORM=<source>/platform -P cheat_sheets.cmake
file(GLOB headers RELATIVE "${PLATFORM}" "${PLATFORM}/*/*.h")
if(NOT headers)
  message(FATAL_ERROR "no platform headers under ${PLATFORM}")
endif()
set(found "")
foreach(header ${headers})
  if(header MATCHES "_internal\\.h$" OR header MATCHES "^(sdl|headless)/")
    continue()
  endif()
  # One list item per line: ';', '[' and ']' would split or join list items, so they are
  # spelt otherwise first (no name holds them).
  file(READ "${PLATFORM}/${header}" text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  # The opening comment: the lines after #pragma once that start with //.
  set(sheet "")
  set(code "")
  set(opening TRUE)
  set(inblock FALSE)
  set(includes "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#pragma once")
      continue()
    endif()
    if(opening AND line MATCHES "^//")
      # The sheet is a block of lines indented three spaces right after an empty comment line,
      # each a call (JSON examples of content are left alone); a line indented further
      # continues the one above.
      if(line STREQUAL "//")
        set(inblock TRUE)
      elseif(inblock AND line MATCHES "^//   ([^ {\"<][^ ]*( [^ ][^ ]*)*)")
        list(APPEND sheet "${CMAKE_MATCH_1}")
      elseif(NOT line MATCHES "^//    ")
        set(inblock FALSE)
      endif()
      continue()
    endif()
    set(opening FALSE)
    if(line MATCHES "^[ \t]*//")
      continue()
    endif()
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"(platform/[^\"]+)\"")
      list(APPEND includes "${CMAKE_MATCH_1}")
    endif()
    string(APPEND code " ${line}\n")
  endforeach()
  if(NOT sheet)
    string(APPEND found "\n  ${header}: no calls listed at its top")
    continue()
  endif()
  # What the header declares, with the platform headers it includes.
  foreach(inc ${includes})
    string(REGEX REPLACE "^platform/" "" inc "${inc}")
    if(EXISTS "${PLATFORM}/${inc}")
      file(READ "${PLATFORM}/${inc}" text)
      string(APPEND code " ${text}")
    endif()
  endforeach()
  foreach(entry IN LISTS sheet)
    # The names called in the entry: a name right before "(" or "<".
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*[(<]" calls "${entry}")
    foreach(call ${calls})
      string(REGEX REPLACE "[(<]$" "" name "${call}")
      if(NOT code MATCHES "[^A-Za-z0-9_]${name}[ \t]*[(<]" AND NOT code MATCHES "(struct|class)[ \t]+${name}[^A-Za-z0-9_]")
        string(APPEND found "\n  ${header}: lists ${name}(...), which it does not declare")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "engine headers whose list of calls is missing or stale:${found}")
endif()
