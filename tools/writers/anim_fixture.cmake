# The animation fixture writer (tools/writers/AnimFixture.h): animation
# databases built in code and their files. Included by the test folders that
# use it; the target is made once.
include(${PROJECT_SOURCE_DIR}/tools/writers/scene_fixture.cmake)
if(NOT TARGET anim_fixture)
  add_library(anim_fixture STATIC ${PROJECT_SOURCE_DIR}/tools/writers/AnimFixture.cpp)
  target_link_libraries(anim_fixture PUBLIC scene_fixture anim)
endif()
