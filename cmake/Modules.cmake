# velxfr_export_only(<target> <version script>): the shared library exports
# only the symbols the script names (the rest, the C++ standard library's
# template instances included, stays local to it).
function(velxfr_export_only target map)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# velxfr_module(NAME <target> FILE <UPPER-CASE FILE NAME> SOURCES ... LIBS ...)
# A deliverable bound by program name at run time: a shared library whose file
# carries the upper-case name the callers ask for (VELXFR.SO, FILEAUD.SO ...).
function(velxfr_module)
  cmake_parse_arguments(M "" "NAME;FILE" "SOURCES;LIBS" ${ARGN})
  add_library(${M_NAME} SHARED ${M_SOURCES})
  set_target_properties(${M_NAME} PROPERTIES
    PREFIX "" OUTPUT_NAME ${M_FILE} SUFFIX ".SO"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${M_NAME} PRIVATE velxfr_warnings ${M_LIBS})
  velxfr_export_only(${M_NAME} ${PROJECT_SOURCE_DIR}/cmake/exports/module_entries.map)
  set_property(GLOBAL APPEND PROPERTY VELXFR_DELIVERABLES ${M_NAME})
endfunction()

# velxfr_test(<target> SOURCES ... LIBS ... [LABELS ...]): one GoogleTest binary,
# its cases registered one by one with CTest (label "unit" unless given).
function(velxfr_test target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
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
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT 300)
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
