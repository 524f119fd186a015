# The effect pairs of the project's own resource tree
# (tools/writers/EffectTree.h). Included where needed; declared once.
include(${PROJECT_SOURCE_DIR}/tools/writers/effect_builder.cmake)
include(${PROJECT_SOURCE_DIR}/tools/writers/scene_fixture.cmake)
if(NOT TARGET effect_tree)
  add_library(effect_tree STATIC ${PROJECT_SOURCE_DIR}/tools/writers/EffectTree.cpp)
  target_link_libraries(effect_tree PUBLIC effect_builder PRIVATE scene_fixture effect_draw effect_runtime game_effect
    game_lang)
endif()
