cmake_minimum_required(VERSION 3.25)

# Fails when a source above the platform layer is compiled with a GStreamer
# or GLib include path. It reads the compile commands the build really runs,
# so every route a path can take (a public link, a target's include
# directories, a generator expression) is seen.
#
#   cmake -DSOURCE_DIR=<tree> -DBUILD_DIR=<build> -P GstIncludeBoundary.cmake

set(commands_file "${BUILD_DIR}/compile_commands.json")
if(NOT EXISTS "${commands_file}")
  message(FATAL_ERROR "${commands_file} is missing: configure with CMAKE_EXPORT_COMPILE_COMMANDS")
endif()
file(READ "${commands_file}" commands)
string(JSON count LENGTH "${commands}")
if(count EQUAL 0)
  message(FATAL_ERROR "${commands_file} lists no sources")
endif()

# The platform layer, its tests and its benchmarks may see GStreamer.
set(platform_sources
  "^${SOURCE_DIR}/src/platform/"
  "^${SOURCE_DIR}/tests/platform/"
  "^${SOURCE_DIR}/bench/(graph_bench|wm_bench|webrtc_cost|capture_latency|hls_cost)\\.cpp$")

set(checked 0)
set(offenders "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  if(NOT file MATCHES "^${SOURCE_DIR}/" OR file MATCHES "_autogen/")
    continue()
  endif()
  set(platform FALSE)
  foreach(pattern IN LISTS platform_sources)
    if(file MATCHES "${pattern}")
      set(platform TRUE)
    endif()
  endforeach()
  if(platform)
    continue()
  endif()
  string(JSON command ERROR_VARIABLE no_command GET "${commands}" ${i} command)
  if(no_command)
    string(JSON command GET "${commands}" ${i} arguments)
  endif()
  math(EXPR checked "${checked} + 1")
  if(command MATCHES "/(gstreamer-1\\.0|glib-2\\.0)")
    list(APPEND offenders "${file}")
  endif()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no source above the platform layer was found in ${commands_file}")
endif()
if(offenders)
  list(JOIN offenders "\n  " listed)
  message(FATAL_ERROR "GStreamer or GLib include paths reach sources above the platform layer:\n  ${listed}")
endif()
message(STATUS "${checked} sources above the platform layer compile without GStreamer include paths")
