# What an installation adds besides the programs and their data (src/app):
# the manual page, the AppStream metainfo, the systemd units, the package's
# documents, and the Debian package that CPack makes of it all
# (scripts/package).

set(VANTORA_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

install(FILES ${VANTORA_PACKAGING_DIR}/org.keldorvantora.Vantora.metainfo.xml DESTINATION share/metainfo)
install(FILES ${VANTORA_PACKAGING_DIR}/copyright DESTINATION share/doc/keldor-vantora)

# Made at install time: the units name the program under the prefix they are
# installed to, and Debian wants the manual page and the changelog compressed
# without a time stamp, so rebuilt packages are identical.
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(VANTORA_BIN \"\${CMAKE_INSTALL_PREFIX}/bin/vantora\")
  configure_file(\"${VANTORA_PACKAGING_DIR}/keldor-vantora.service.in\"
    \"\${root}/lib/systemd/system/keldor-vantora.service\" @ONLY)
  configure_file(\"${VANTORA_PACKAGING_DIR}/keldor-vantora-user.service.in\"
    \"\${root}/lib/systemd/user/keldor-vantora.service\" @ONLY)
  file(MAKE_DIRECTORY \"\${root}/share/man/man1\" \"\${root}/share/doc/keldor-vantora\")
  foreach(pair \"vantora.1|share/man/man1/vantora.1.gz\" \"changelog|share/doc/keldor-vantora/changelog.gz\")
    string(REPLACE \"|\" \";\" pair \"\${pair}\")
    list(GET pair 0 source)
    list(GET pair 1 target)
    execute_process(COMMAND gzip -9nc \"${VANTORA_PACKAGING_DIR}/\${source}\"
      OUTPUT_FILE \"\${root}/\${target}\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"gzip of \${source} failed\")
    endif()
    file(CHMOD \"\${root}/\${target}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keldor-vantora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Keldor Vantora developers")
set(CPACK_PACKAGE_CONTACT "Keldor Vantora Maintainers <maintainers@keldor-vantora.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live streaming server for capture devices and media files")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Keldor Vantora broadcasts up to two media sources, each a capture device
(webcam, analog TV card, capture card) or a video or audio file, as Windows
Media (ASF) streams that players pull over HTTP from the source's own port,
with a live preview of each source, a client limit, a live client count and
an optional saved copy. Every broadcast also plays in web browsers.
.
It runs with a window on the desktop or without one as a system service
(keldor-vantora.service).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The installed paths are the ones the units and the manual page name.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link, found by dpkg-shlibdeps; then what they
# load at run time: Qt's display plugins, and the GStreamer plugins of the
# graphs (files, test sources and encoders in base; Matroska, VP8, V4L2 and
# Icecast in good; ASF and MPEG program streams in bad; MPEG-2 decoding in
# ugly; the Windows Media encoders in libav). adduser makes the service's user.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "adduser, qt6-qpa-plugins, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, gstreamer1.0-libav")
# Sound through ALSA; without it the sound plays silently at the clock's pace.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-alsa")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg, vlc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${VANTORA_PACKAGING_DIR}/postinst ${VANTORA_PACKAGING_DIR}/prerm ${VANTORA_PACKAGING_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
