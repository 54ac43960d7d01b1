# The demo (docs/demo.md): xfrdemo calls the engine as the launcher does,
# xfrdemo-config writes a demo folder's VELXFR.CFG, xfrdemo-shot takes a
# picture of an X screen. scripts/demo builds the target `demo`: these tools
# and every deliverable of the tree that exists so far.
#
# Included by tools/demo/CMakeLists.txt, or by add-to-build.cmake at the end
# of the top-level folder; paths are therefore spelled out in full.
if(TARGET xfrdemo)
  return()
endif()
if(NOT TARGET velxfr_shared OR NOT TARGET velos OR NOT TARGET velpanels)
  message(STATUS "demo: waiting for velxfr_shared, velos and velpanels")
  return()
endif()
set(demo_src ${CMAKE_SOURCE_DIR}/tools/demo)
set(demo_bin ${CMAKE_BINARY_DIR}/tools/demo)

add_library(xfrdemo_settings STATIC ${demo_src}/demo_config.cpp)
target_include_directories(xfrdemo_settings PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(xfrdemo_settings PRIVATE velxfr_warnings PUBLIC velxfr_shared)

# In the distribution folder, so that VELXFR is found next to it.
add_executable(xfrdemo ${demo_src}/xfrdemo.cpp)
target_include_directories(xfrdemo PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(xfrdemo PRIVATE velxfr_warnings velxfr_shared velos velpanels)

add_executable(xfrdemo_config ${demo_src}/xfrdemo_config.cpp)
set_target_properties(xfrdemo_config PROPERTIES
  OUTPUT_NAME xfrdemo-config RUNTIME_OUTPUT_DIRECTORY ${demo_bin})
target_link_libraries(xfrdemo_config PRIVATE velxfr_warnings xfrdemo_settings)

set(demo_targets xfrdemo xfrdemo_config)
if(TARGET Qt6::Gui)
  add_executable(xfrdemo_shot ${demo_src}/xfrdemo_shot.cpp)
  set_target_properties(xfrdemo_shot PROPERTIES
    OUTPUT_NAME xfrdemo-shot RUNTIME_OUTPUT_DIRECTORY ${demo_bin})
  target_link_libraries(xfrdemo_shot PRIVATE velxfr_warnings velxfr_shared Qt6::Gui)
  list(APPEND demo_targets xfrdemo_shot)
endif()

# Every deliverable built so far: the targets of the module folders whose
# file carries an upper-case program name (VELXFR.SO, FILEAUD.SO, XFRMENU ...),
# and the Qt back end of the panel runtime. Collected once every folder of the
# tree has been added.
add_custom_target(demo)
add_dependencies(demo ${demo_targets})
function(velxfr_demo_collect_deliverables)
  foreach(dir engine launcher verify serverlist statuscallback bridge tlscheck installer)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      continue()
    endif()
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      get_target_property(name ${target} OUTPUT_NAME)
      if(type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$" AND name MATCHES "^[A-Z0-9]+$")
        add_dependencies(demo ${target})
      endif()
    endforeach()
  endforeach()
  if(TARGET velpanels_qt)
    add_dependencies(demo velpanels_qt)
  endif()
endfunction()
if(VELXFR_DEMO_AT_END)
  velxfr_demo_collect_deliverables()
else()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velxfr_demo_collect_deliverables)
endif()

if(TARGET GTest::gtest AND TARGET velxfr_fileaud AND EXISTS ${CMAKE_SOURCE_DIR}/tests/support/CMakeLists.txt)
  velxfr_test(demo_test
    SOURCES ${demo_src}/demo_test.cpp
    LIBS xfrdemo_settings velos velpanels velxfr_testsupport
    LABELS integration)
  target_include_directories(demo_test PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(demo_test PRIVATE
    XFRDEMO_CONFIG="$<TARGET_FILE:xfrdemo_config>"
    XFRDEMO="$<TARGET_FILE:xfrdemo>"
    XFRDEMO_DATA="${demo_src}/data")
  add_dependencies(demo_test xfrdemo xfrdemo_config velxfr_fileaud)
  if(TARGET velxfr_engine)
    # The whole send against velsim, with the modules a send binds.
    target_link_libraries(demo_test PRIVATE engine_e2e_fixture)
    target_compile_definitions(demo_test PRIVATE XFRDEMO_WITH_VELSIM)
    add_dependencies(demo_test velxfr_engine velxfr_gauge velxfr_tlschk)
  endif()
endif()
