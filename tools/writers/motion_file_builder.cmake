# The motion-file builder (tools/writers/MotionFileBuilder.h): packed motion
# files and a skeleton-only player model. Included by the test folders that
# use it; the target is made once.
include(${PROJECT_SOURCE_DIR}/tools/writers/anim_fixture.cmake)
include(${PROJECT_SOURCE_DIR}/tools/writers/skeleton_fixture.cmake)
if(NOT TARGET motion_file_builder)
  add_library(motion_file_builder STATIC ${PROJECT_SOURCE_DIR}/tools/writers/MotionFileBuilder.cpp)
  target_link_libraries(motion_file_builder PUBLIC anim_fixture skeleton_fixture)
endif()
