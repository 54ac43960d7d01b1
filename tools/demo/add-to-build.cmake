# Brings the demo into a build of the whole tree while the top-level module
# list does not name tools/demo:
#   cmake --preset release -B build/demo -DCMAKE_PROJECT_INCLUDE=<checkout>/tools/demo/add-to-build.cmake
# demo.cmake is included once every module folder has been added (the demo
# target depends on the deliverables that exist), and does nothing when the
# tree has added the folder itself.
set(VELXFR_DEMO_AT_END ON)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${CMAKE_SOURCE_DIR}/tools/demo/demo.cmake)
