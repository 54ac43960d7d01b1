# The Debian package: `cmake --preset package && cmake --build --preset package --target package`
# (the release build without test hooks; a package made from a preset with
# them, as the package tests do, carries the fake clock and is for tests only).
#   /opt/velxfr/           the distribution folder (every deliverable and the
#                          libraries they share, as in build/<preset>/dist)
#   /opt/velxfr/include/   xfrcall.h, for the provider's own programs
#   /usr/share/pkgconfig/  xfrcall.pc
#   /usr/bin/velxfr, the desktop entry and icon
#   /usr/share/doc/velxfr/ copyright and changelog.Debian.gz
#   /usr/share/man/man1/   velxfr(1), SETUPXF(1)
# The programs are stripped; their debug symbols go to velxfr-dbgsym (.ddeb).
# Included after every module folder, so the targets it names exist.

set(VELXFR_INSTALL_DIR /opt/velxfr)
set(VELXFR_LAUNCHER /usr/bin/velxfr)
set(dist opt/velxfr)  # destinations relative to the package's root

get_property(deliverables GLOBAL PROPERTY VELXFR_DELIVERABLES)
set(shipped ${deliverables})
# XFRMENU is a deliverable already; SETUPXF, the libraries they share and
# the Qt back end are not.
list(APPEND shipped velxfr_setupxf velftp velpanels)
if(TARGET velpanels_qt)
  list(APPEND shipped velpanels_qt)
endif()

install(TARGETS ${shipped} LIBRARY DESTINATION ${dist} RUNTIME DESTINATION ${dist})
install(PROGRAMS ${VELXFR_DIST_DIR}/NOTEPAD.EXE DESTINATION ${dist})
# The user guide Help opens.
install(FILES ${CMAKE_SOURCE_DIR}/launcher/ftpmanual.html DESTINATION ${dist})
install(FILES ${CMAKE_SOURCE_DIR}/include/xfrcall.h DESTINATION ${dist}/include)
configure_file(${CMAKE_SOURCE_DIR}/packaging/xfrcall.pc.in ${CMAKE_BINARY_DIR}/packaging/xfrcall.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/xfrcall.pc DESTINATION usr/share/pkgconfig)

# The `velxfr` command, its desktop entry and icon.
configure_file(${CMAKE_SOURCE_DIR}/packaging/velxfr.sh ${CMAKE_BINARY_DIR}/packaging/velxfr @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/velxfr.desktop.in ${CMAKE_BINARY_DIR}/packaging/velxfr.desktop @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/velxfr DESTINATION usr/bin)
install(FILES ${CMAKE_BINARY_DIR}/packaging/velxfr.desktop DESTINATION usr/share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/velxfr.svg DESTINATION usr/share/icons/hicolor/scalable/apps)

# Debian's files for every package: copyright, changelog, manual pages, and
# the lintian overrides that say why the package lives in /opt.
set(VELXFR_PACKAGE_MAINTAINER "VELXFR maintainers <velxfr-maintainers@example.org>"
    CACHE STRING "The package's Maintainer field: the name and e-mail address of whoever builds and supports it")
# The Debian revision is the changelog's: its latest entry names the version packaged.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^velxfr \\(${PROJECT_VERSION}-([0-9]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the latest entry (${changelog_top}) is not for version ${PROJECT_VERSION}; "
                      "add an entry \"velxfr (${PROJECT_VERSION}-1) ...\" on top")
endif()
set(VELXFR_DEBIAN_REVISION ${CMAKE_MATCH_1})
set(VELXFR_VERSION ${PROJECT_VERSION})
set(doc usr/share/doc/velxfr)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${doc})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION usr/share/lintian/overrides RENAME velxfr)

# Compressed as Debian wants them (gzip -9n: best, no name or time stamp);
# CONFIGURED files get the version and folders filled in first.
find_program(VELXFR_GZIP gzip REQUIRED)
set(gzipped)
function(velxfr_gzipped source destination)
  cmake_parse_arguments(G "CONFIGURED" "AS" "" ${ARGN})
  get_filename_component(name ${source} NAME)
  if(G_AS)
    set(name ${G_AS})
  endif()
  set(plain ${CMAKE_BINARY_DIR}/packaging/${name})
  if(G_CONFIGURED)
    configure_file(${source} ${plain} @ONLY)
  else()
    configure_file(${source} ${plain} COPYONLY)
  endif()
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${VELXFR_GZIP} -9nkf ${plain}
    DEPENDS ${plain} VERBATIM)
  install(FILES ${plain}.gz DESTINATION ${destination})
  set(gzipped ${gzipped} ${plain}.gz PARENT_SCOPE)
endfunction()
velxfr_gzipped(${CMAKE_SOURCE_DIR}/packaging/changelog ${doc} AS changelog.Debian)
velxfr_gzipped(${CMAKE_SOURCE_DIR}/packaging/man/velxfr.1 usr/share/man/man1 CONFIGURED)
velxfr_gzipped(${CMAKE_SOURCE_DIR}/packaging/man/SETUPXF.1 usr/share/man/man1 CONFIGURED)
add_custom_target(velxfr_package_docs ALL DEPENDS ${gzipped})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velxfr)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELXFR_DEBIAN_REVISION})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Exchange data files with VEL's FTP server")
set(CPACK_PACKAGE_DESCRIPTION "VELXFR checks a provider agency's data files and sends them to VEL's
mainframe FTP server, plain or secure (explicit TLS, certificates checked).
It receives VEL's result files, verifies them and keeps encoded backups,
keeps a history journal and a CSV log, lists and deletes the files waiting
on the server, and changes the mainframe password.
.
The provider's own software can drive it through the bridge XFRCALL.SO
(header and pkg-config file included). Each user's settings and logs live
in ~/.local/share/velxfr, which removing the package leaves alone.")
set(CPACK_PACKAGE_CONTACT "${VELXFR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# Both packages come from one source, so lintian checks them as one group.
set(CPACK_DEBIAN_PACKAGE_SOURCE velxfr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries sit beside the programs ($ORIGIN); dpkg-shlibdeps finds them there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${VELXFR_DIST_DIR})
# View Log opens the history log through NOTEPAD.EXE: a desktop's text editor, else xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, mousepad | gnome-text-editor | gedit | kate")
# Stripped programs, their symbols in velxfr-dbgsym; CPack's debug package
# is then put right (packaging/dbgsym.cmake says what it lacks), and the
# programs lose their .comment section first (packaging/comment_section.cmake).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
find_program(VELXFR_DPKG_DEB dpkg-deb)
set(CPACK_VELXFR_DPKG_DEB ${VELXFR_DPKG_DEB})
set(CPACK_VELXFR_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/comment_section.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/dbgsym.cmake)
if(VELXFR_TEST_HOOKS)
  message(STATUS "package: this build has test hooks; ship the package of preset `package`")
endif()
include(CPack)
