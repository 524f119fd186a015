# The 2D crowd's files written in code (tests/support/CrowdWriter.h).
include(${PROJECT_SOURCE_DIR}/tools/writers/scene_fixture.cmake)
if(NOT TARGET crowd_writer)
  add_library(crowd_writer STATIC ${PROJECT_SOURCE_DIR}/tests/support/CrowdWriter.cpp)
  target_link_libraries(crowd_writer PUBLIC scene_fixture src_serial)
endif()
