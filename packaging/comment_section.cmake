# Run by cpack on the installed tree before it packs it (CPACK_PRE_BUILD_SCRIPTS):
# drops the compilers' .comment section (version strings of every object
# linked in) from the ELF files, as Debian's own strip step does; the debug
# package's files are cut from the same files afterwards.
file(GLOB_RECURSE files LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(f IN LISTS files)
  if(IS_SYMLINK ${f})
    continue()
  endif()
  file(READ ${f} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND ${CPACK_VELXFR_OBJCOPY} --remove-section=.comment ${f} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "comment_section: objcopy failed on ${f}")
  endif()
endforeach()
