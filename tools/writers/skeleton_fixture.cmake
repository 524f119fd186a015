# The skeleton fixture writer (tools/writers/SkeletonFixture.h): scene
# databases of skeletons built in code and their files. Included by the test
# folders that use it; the target is made once.
include(${PROJECT_SOURCE_DIR}/tools/writers/scene_fixture.cmake)
if(NOT TARGET skeleton_fixture)
  add_library(skeleton_fixture STATIC ${PROJECT_SOURCE_DIR}/tools/writers/SkeletonFixture.cpp)
  target_link_libraries(skeleton_fixture PUBLIC scene_fixture src_serial)
endif()
