# The smallest resource tree the game starts on (tools/writers/ResourceTree.h).
# Included where needed; declared once.
include(${PROJECT_SOURCE_DIR}/tools/writers/effect_builder.cmake)
include(${PROJECT_SOURCE_DIR}/tools/writers/anim_fixture.cmake)
include(${PROJECT_SOURCE_DIR}/tools/writers/skeleton_fixture.cmake)
include(${PROJECT_SOURCE_DIR}/tools/writers/CueSheetWriter.cmake)
include(${PROJECT_SOURCE_DIR}/tools/writers/cloth_fixture.cmake)
include(${PROJECT_SOURCE_DIR}/tools/writers/motion_file_builder.cmake)
if(NOT TARGET test_resource_tree)
  add_library(test_resource_tree STATIC ${PROJECT_SOURCE_DIR}/tools/writers/ResourceTree.cpp)
  target_link_libraries(test_resource_tree PUBLIC game_core effect_builder anim_fixture skeleton_fixture
    test_cue_sheet_writer dds_writer game_cloth cloth_fixture motion_file_builder)
endif()
