# The cloth fixture writer (tools/writers/ClothFixture.h): cloth-target
# files and costume models built in code. Included by the test folders that
# use it; the target is made once.
include(${PROJECT_SOURCE_DIR}/tools/writers/scene_fixture.cmake)
if(NOT TARGET cloth_fixture)
  add_library(cloth_fixture STATIC ${PROJECT_SOURCE_DIR}/tools/writers/ClothFixture.cpp)
  target_link_libraries(cloth_fixture PUBLIC scene_fixture src_serial)
endif()
