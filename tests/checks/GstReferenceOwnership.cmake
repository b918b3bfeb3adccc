cmake_minimum_required(VERSION 3.25)

# Fails when code under src/ releases a GStreamer or GLib reference, frees a
# GLib or GStreamer structure or string, or adds a pad probe by hand: the
# handle types own them (platform/GstHandles.h). The WMV encoder element
# implements the framework's own encoder base class, whose codec frames and
# states it must release as the framework says; that is all it may release.
#
#   cmake -DSOURCE_DIR=<tree> -P GstReferenceOwnership.cmake

set(handles "${SOURCE_DIR}/src/platform/GstHandles.h")
set(encoder "${SOURCE_DIR}/src/platform/wm/WmvEncoder.cpp")
set(encoder_allowed "gst_video_codec_(frame|state)_unref[ \t]*\\(")
# Any g_/gst_ call ending in _unref, _free or _free_full (g_free itself
# too), g_strfreev, the g_clear_ family, and pad probes. The leading
# boundary keeps other libraries' names (av_packet_free) out.
set(naked "(^|[^A-Za-z0-9_])((g|gst)_([a-z0-9_]+_)?(unref|free|free_full)|g_strfreev|g_clear_[a-z_]+|gst_pad_add_probe)[ \t]*\\(")

file(GLOB_RECURSE sources "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.h")
if(NOT sources)
  message(FATAL_ERROR "no sources under ${SOURCE_DIR}/src")
endif()
set(report "")
foreach(source IN LISTS sources)
  if(source STREQUAL handles)
    continue()
  endif()
  file(STRINGS "${source}" lines REGEX "${naked}")
  # Filtered line by line: list(FILTER) would split a line at its semicolons.
  foreach(line IN LISTS lines)
    if(source STREQUAL encoder AND line MATCHES "${encoder_allowed}")
      continue()
    endif()
    string(STRIP "${line}" line)
    string(APPEND report "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(report)
  message(FATAL_ERROR "references or structures released by hand outside the handle types:${report}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources leave GStreamer and GLib releases to the handle types")
