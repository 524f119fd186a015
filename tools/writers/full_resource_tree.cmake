# The project's own complete resource tree (tools/writers/FullResourceTree.h),
# over the start-up tree and the model and motion writers. Included where
# needed; declared once.
include(${PROJECT_SOURCE_DIR}/tools/writers/resource_tree.cmake)
include(${PROJECT_SOURCE_DIR}/tools/writers/mesh_writer.cmake)
include(${PROJECT_SOURCE_DIR}/tools/writers/language_tree.cmake)
if(NOT TARGET full_resource_tree)
  add_library(full_resource_tree STATIC ${PROJECT_SOURCE_DIR}/tools/writers/FullResourceTree.cpp)
  target_link_libraries(full_resource_tree PUBLIC test_resource_tree mesh_writer motion_file_builder game_core
    game_court game_player game_model typeface_font language_tree)
endif()
