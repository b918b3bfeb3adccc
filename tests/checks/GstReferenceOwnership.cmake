cmake_minimum_required(VERSION 3.25)

# Fails when code under src/ releases a GStreamer or GLib reference or adds a
# pad probe by hand: the handle types own them (platform/GstHandles.h). The
# WMV encoder element is exempt: it implements the framework's own encoder
# base class, whose frames and states it must release as the framework says.
#
#   cmake -DSOURCE_DIR=<tree> -P GstReferenceOwnership.cmake

set(exempt
  "${SOURCE_DIR}/src/platform/GstHandles.h"
  "${SOURCE_DIR}/src/platform/wm/WmvEncoder.cpp")
set(naked "(gst_[a-z_]+_unref|g_object_unref|g_list_free|gst_plugin_feature_list_free|gst_structure_free|g_error_free|gst_pad_add_probe)[ \t]*\\(")

file(GLOB_RECURSE sources "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.h")
if(NOT sources)
  message(FATAL_ERROR "no sources under ${SOURCE_DIR}/src")
endif()
set(offenders "")
foreach(source IN LISTS sources)
  if(source IN_LIST exempt)
    continue()
  endif()
  file(STRINGS "${source}" lines REGEX "${naked}")
  if(lines)
    list(APPEND offenders "${source}")
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " listed)
  message(FATAL_ERROR "references released by hand outside the handle types:\n  ${listed}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources leave GStreamer references to the handle types")
