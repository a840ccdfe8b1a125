# Configures android/app/jni/CMakeLists.txt afresh, as Gradle would but with the desktop's
# libraries and compiler standing in for the NDK's: the root CMakeLists.txt takes its Android
# branch (the game as libmain.so, no tests).
#   cmake -DPROJECT=android -DWORK=dir -DCXX=clang++ -P configure.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${PROJECT}/app/jni" -B "${WORK}" -DANDROID=ON -DCMAKE_CXX_COMPILER=${CXX}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the Android CMake project does not configure:\n${out}${err}")
endif()
file(GLOB_RECURSE makefiles "${WORK}/autogun/CMakeFiles/autogun.dir/link.txt")
if(NOT makefiles)
  message(FATAL_ERROR "no game target in the configured Android project")
endif()
file(READ "${makefiles}" link)
if(NOT link MATCHES "-shared" OR NOT link MATCHES "libmain\\.so")
  message(FATAL_ERROR "the game is not built as libmain.so for SDL's activity:\n${link}")
endif()
message(STATUS "configured: the game links as libmain.so")
