# Installs the manual page at install time, when the prefix it is installed
# under is known (cpack installs under its own): the page names the
# documents' directory, @DOCDIR@ in the source, as the installed one. The
# page is gzip-compressed where gzip was found (`gzip -n` leaves the file's
# name and time out, so that the same sources give the same bytes).
#
# Set by the install rule: TAVILORN_MAN_SOURCE, TAVILORN_MAN_WORK (a
# directory of the build), TAVILORN_DOCDIR and TAVILORN_MANDIR (as
# GNUInstallDirs gives them), TAVILORN_GZIP (empty without gzip).
if(IS_ABSOLUTE "${TAVILORN_DOCDIR}")
  set(DOCDIR "${TAVILORN_DOCDIR}")
else()
  set(DOCDIR "${CMAKE_INSTALL_PREFIX}/${TAVILORN_DOCDIR}")
endif()
set(page "${TAVILORN_MAN_WORK}/installed/tavilorn.1")
configure_file("${TAVILORN_MAN_SOURCE}" "${page}" @ONLY)
if(TAVILORN_GZIP)
  execute_process(COMMAND "${TAVILORN_GZIP}" -n -9 -f "${page}" COMMAND_ERROR_IS_FATAL ANY)
  set(page "${page}.gz")
endif()
if(IS_ABSOLUTE "${TAVILORN_MANDIR}")
  set(mandir "${TAVILORN_MANDIR}")
else()
  set(mandir "${CMAKE_INSTALL_PREFIX}/${TAVILORN_MANDIR}")
endif()
file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES "${page}")
