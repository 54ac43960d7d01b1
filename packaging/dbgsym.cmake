# Run by cpack after it made the packages (CPACK_POST_BUILD_SCRIPTS), before
# they are copied out. CPack 3.25 writes the debug package's md5sums with the
# absolute paths of its staging folder and gives it no documentation folder;
# this rebuilds it as Debian's own debug packages are: md5sums relative to the
# root, usr/share/doc/velxfr-dbgsym a link to the main package's folder (its
# copyright and changelog), the .debug files not executable.
foreach(ddeb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT ddeb MATCHES "/([^/_]+)-dbgsym_[^/]*\\.ddeb$")
    continue()
  endif()
  set(main_package ${CMAKE_MATCH_1})
  set(root ${ddeb}.root)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND ${CPACK_VELXFR_DPKG_DEB} --raw-extract ${ddeb} ${root} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dbgsym: cannot unpack ${ddeb}")
  endif()

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/usr/*)
  list(SORT files)
  set(sums "")
  foreach(f IN LISTS files)
    file(CHMOD ${root}/${f} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 ${root}/${f} sum)
    string(APPEND sums "${sum}  ${f}\n")
  endforeach()
  file(WRITE ${root}/DEBIAN/md5sums "${sums}")
  file(MAKE_DIRECTORY ${root}/usr/share/doc)
  file(CREATE_LINK ${main_package} ${root}/usr/share/doc/${main_package}-dbgsym SYMBOLIC)

  execute_process(COMMAND ${CPACK_VELXFR_DPKG_DEB} --root-owner-group --build ${root} ${ddeb}
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  file(REMOVE_RECURSE ${root})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dbgsym: cannot rebuild ${ddeb}")
  endif()
endforeach()
