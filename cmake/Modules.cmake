# velxfr_export_only(<target> <version script>): the shared library exports
# only the symbols the script names (the rest, the C++ standard library's
# template instances included, stays local to it).
function(velxfr_export_only target map)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# velxfr_module(NAME <target> FILE <UPPER-CASE FILE NAME> [EXPORT_MAP <script>] SOURCES ... LIBS ...)
# A deliverable bound by program name at run time: a shared library whose file
# carries the upper-case name the callers ask for (VELXFR.SO, FILEAUD.SO ...).
# It exports its entries only (cmake/exports/module_entries.map unless a
# script of its own is given).
function(velxfr_module)
  cmake_parse_arguments(M "" "NAME;FILE;EXPORT_MAP" "SOURCES;LIBS" ${ARGN})
  add_library(${M_NAME} SHARED ${M_SOURCES})
  set_target_properties(${M_NAME} PROPERTIES
    PREFIX "" OUTPUT_NAME ${M_FILE} SUFFIX ".SO"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${M_NAME} PRIVATE velxfr_warnings ${M_LIBS})
  if(M_EXPORT_MAP)
    cmake_path(ABSOLUTE_PATH M_EXPORT_MAP BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  else()
    set(M_EXPORT_MAP ${PROJECT_SOURCE_DIR}/cmake/exports/module_entries.map)
  endif()
  velxfr_export_only(${M_NAME} ${M_EXPORT_MAP})
  set_property(GLOBAL APPEND PROPERTY VELXFR_DELIVERABLES ${M_NAME})
endfunction()

# velxfr_test(<target> SOURCES ... LIBS ... [LABELS ...] [ONE_TEST]): one
# GoogleTest binary, its cases registered one by one with CTest (label "unit"
# unless given); ONE_TEST registers the binary as one test instead, for cases
# that share a costly suite set-up (a package built once).
function(velxfr_test target)
  cmake_parse_arguments(T "ONE_TEST" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${target} PRIVATE velxfr_warnings GTest::gtest_main GTest::gmock ${T_LIBS})
  target_compile_definitions(${target} PRIVATE
    VELXFR_DIST_DIR="${VELXFR_DIST_DIR}"
    VELXFR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELXFR_PYTHON="${VELXFR_PYTHON}"
    VELXFR_VELSIM="${VELXFR_VELSIM}")
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(T_ONE_TEST)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 300)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${T_LABELS}" TIMEOUT 300)
  endif()
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt, so
# a new concern under tests/ or bench/ needs no list to be edited.
function(velxfr_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# velxfr_headers(<target> [AS <folder>] [FROM <dir>] [FILES <header> ...])
# Gives <target> an include root of its own that holds only its headers, so a
# folder can include another only through a library it links: the arrows the
# CMakeLists declare are the only ones the compiler sees. The headers of FROM
# (default: the current source folder; *.h, not its sub-folders) or just
# FILES are linked at configure time into
#   ${CMAKE_BINARY_DIR}/include/<target>/<AS>/
# and that root is added PUBLIC (INTERFACE for an INTERFACE library). AS is
# the folder the includes spell ("shared" for "shared/logs.h"); without it the
# headers are spelt bare ("velftp.h"). One call per library, e.g.
#   velxfr_headers(velxfr_shared AS shared)
#   velxfr_headers(velos AS velos FROM velos)
#   add_library(velxfr_engine_api INTERFACE)
#   velxfr_headers(velxfr_engine_api AS engine FILES velxfr.h)
function(velxfr_headers target)
  cmake_parse_arguments(H "" "AS;FROM" "FILES" ${ARGN})
  set(from ${CMAKE_CURRENT_SOURCE_DIR})
  if(H_FROM)
    cmake_path(ABSOLUTE_PATH H_FROM BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE from)
  endif()
  if(H_FILES)
    list(TRANSFORM H_FILES PREPEND ${from}/ OUTPUT_VARIABLE headers)
  else()
    file(GLOB headers CONFIGURE_DEPENDS ${from}/*.h)
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  set(dest ${root})
  if(H_AS)
    set(dest ${root}/${H_AS})
  endif()
  # Made afresh, so a header removed from the folder does not linger.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${dest})
  foreach(header ${headers})
    if(NOT EXISTS ${header})
      message(FATAL_ERROR "velxfr_headers(${target}): no ${header}")
    endif()
    cmake_path(GET header FILENAME name)
    file(CREATE_LINK ${header} ${dest}/${name} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
