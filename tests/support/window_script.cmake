# What the small window programs on the scene framework share
# (tests/support/WindowScript.h). Included by the test folders that build
# one; the target is made once.
include(${PROJECT_SOURCE_DIR}/tools/writers/scene_fixture.cmake)
if(NOT TARGET window_script)
  add_library(window_script STATIC ${PROJECT_SOURCE_DIR}/tests/support/WindowScript.cpp)
  target_link_libraries(window_script PUBLIC scene_fixture sceneframe src_system)
endif()
