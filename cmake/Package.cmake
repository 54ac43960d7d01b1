# The Debian package: `cmake --preset package && cmake --build --preset package --target package`
# (the release build without test hooks; a package made from a preset with
# them, as the package tests do, carries the fake clock and is for tests only).
#   /opt/velxfr/           the distribution folder (every deliverable and the
#                          libraries they share, as in build/<preset>/dist)
#   /opt/velxfr/include/   xfrcall.h, for the provider's own programs
#   /usr/share/pkgconfig/  xfrcall.pc
#   /usr/bin/velxfr, the desktop entry and icon: when XFRMENU is built
# Included after every module folder, so the targets it names exist.

set(VELXFR_INSTALL_DIR /opt/velxfr)
set(VELXFR_LAUNCHER /usr/bin/velxfr)
set(dist opt/velxfr)  # destinations relative to the package's root

# The target whose file is `file_name`, among the targets of `folder`.
function(velxfr_target_named out folder file_name)
  set(${out} "" PARENT_SCOPE)
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(name ${t} OUTPUT_NAME)
    get_target_property(type ${t} TYPE)
    if(name STREQUAL file_name AND type STREQUAL "EXECUTABLE")
      set(${out} ${t} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

get_property(deliverables GLOBAL PROPERTY VELXFR_DELIVERABLES)
set(shipped ${deliverables})
list(APPEND shipped velftp velpanels)
if(TARGET velpanels_qt)
  list(APPEND shipped velpanels_qt)
endif()
velxfr_target_named(xfrmenu launcher XFRMENU)
velxfr_target_named(setupxf installer SETUPXF)
list(APPEND shipped ${xfrmenu} ${setupxf})

install(TARGETS ${shipped} LIBRARY DESTINATION ${dist} RUNTIME DESTINATION ${dist})
install(PROGRAMS ${VELXFR_DIST_DIR}/NOTEPAD.EXE DESTINATION ${dist})
# The user guide Help opens.
install(FILES ${CMAKE_SOURCE_DIR}/launcher/ftpmanual.html DESTINATION ${dist})
install(FILES ${CMAKE_SOURCE_DIR}/include/xfrcall.h DESTINATION ${dist}/include)
configure_file(${CMAKE_SOURCE_DIR}/packaging/xfrcall.pc.in ${CMAKE_BINARY_DIR}/packaging/xfrcall.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/xfrcall.pc DESTINATION usr/share/pkgconfig)

if(xfrmenu)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/velxfr.sh ${CMAKE_BINARY_DIR}/packaging/velxfr @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/velxfr.desktop.in ${CMAKE_BINARY_DIR}/packaging/velxfr.desktop @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/velxfr DESTINATION usr/bin)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/velxfr.desktop DESTINATION usr/share/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/velxfr.svg DESTINATION usr/share/icons/hicolor/scalable/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velxfr)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Exchange data files with VEL's FTP server")
set(CPACK_PACKAGE_DESCRIPTION
    "VELXFR checks and sends a provider's data files to VEL's mainframe FTP server (plain or secure), receives and verifies VEL's result files, keeps encoded backups, a history journal and a CSV log.")
set(CPACK_PACKAGE_CONTACT "VELXFR for Linux team <velxfr@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries sit beside the programs ($ORIGIN); dpkg-shlibdeps finds them there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${VELXFR_DIST_DIR})
# View Log opens the history log through NOTEPAD.EXE: a desktop's text editor, else xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, mousepad | gnome-text-editor | gedit | kate")
if(VELXFR_TEST_HOOKS)
  message(STATUS "package: this build has test hooks; ship the package of preset `package`")
endif()
include(CPack)
