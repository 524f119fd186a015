# The scene fixture writer (tools/writers/SceneFixture.h): small scene
# databases built in code and their files. Included by the test folders that
# use it; the target is made once.
if(NOT TARGET scene_fixture)
  add_library(scene_fixture STATIC ${PROJECT_SOURCE_DIR}/tools/writers/SceneFixture.cpp)
  target_link_libraries(scene_fixture PUBLIC src_serial PRIVATE dds_writer)
endif()
