# The effect block builder (tools/writers/EffectBuilder.h): VKDA and VKRS
# blocks from a description. Included by the test folders that use it; the
# target is made once.
if(NOT TARGET effect_builder)
  add_library(effect_builder STATIC ${PROJECT_SOURCE_DIR}/tools/writers/EffectBuilder.cpp)
  target_link_libraries(effect_builder PUBLIC effect_core)
endif()
