# The animation fixture writer (tests/support/AnimFixture.h): animation
# databases built in code and their files. Included by the test folders that
# use it; the target is made once.
include(${PROJECT_SOURCE_DIR}/tests/support/scene_fixture.cmake)
if(NOT TARGET anim_fixture)
  add_library(anim_fixture STATIC ${PROJECT_SOURCE_DIR}/tests/support/AnimFixture.cpp)
  target_link_libraries(anim_fixture PUBLIC scene_fixture anim)
endif()
