# Checks the Android project's manifest and resources with Debian's aapt, as far as that goes
# without an NDK or Gradle: they compile into a resource package whose badging names the
# game's package, its activity, a landscape screen and an icon at every density.
#   cmake -DAAPT=/usr/bin/aapt -DFRAMEWORK=framework-res.apk -DPROJECT=android -DWORK=dir -P check_resources.cmake
cmake_minimum_required(VERSION 3.20)
set(main "${PROJECT}/app/src/main")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${AAPT}" package -f -M "${main}/AndroidManifest.xml" -S "${main}/res"
                        -I "${FRAMEWORK}" --min-sdk-version 21 --target-sdk-version 33 -F "${WORK}/resources.apk"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "aapt package failed (${status}):\n${out}${err}")
endif()
execute_process(COMMAND "${AAPT}" dump badging "${WORK}/resources.apk" RESULT_VARIABLE status OUTPUT_VARIABLE badging)
execute_process(COMMAND "${AAPT}" dump xmltree "${WORK}/resources.apk" AndroidManifest.xml OUTPUT_VARIABLE tree)
set(failures "")
foreach(want
    "package: name='com.autogun.game'"
    "launchable-activity: name='com.autogun.game.AutogunActivity'"
    "application-label:'Autogun'"
    "application-icon-160:'res/mipmap-mdpi-v4/ic_launcher.png'"
    "application-icon-640:'res/mipmap-xxxhdpi-v4/ic_launcher.png'"
    "uses-gl-es: '0x20000'")
  string(FIND "${badging}" "${want}" at)
  if(at EQUAL -1)
    string(APPEND failures "badging lacks ${want}\n")
  endif()
endforeach()
# screenOrientation 6 is sensorLandscape.
string(REGEX MATCH "android:screenOrientation\\([^)]*\\)=\\(type 0x10\\)0x6" landscape "${tree}")
if(NOT landscape)
  string(APPEND failures "the activity is not landscape (sensorLandscape)\n")
endif()
string(FIND "${badging}" "WRITE_EXTERNAL_STORAGE" extra)
if(NOT extra EQUAL -1)
  string(APPEND failures "the package asks for storage it does not need\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}\nbadging:\n${badging}")
endif()
message(STATUS "resources OK:\n${badging}")
