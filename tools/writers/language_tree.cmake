# The language tables of the project's own tree (tools/writers/LanguageTree.h).
# Included where needed; declared once.
if(NOT TARGET language_tree)
  add_library(language_tree STATIC ${PROJECT_SOURCE_DIR}/tools/writers/LanguageTree.cpp)
  target_link_libraries(language_tree PUBLIC game_core game_lang game_effect game_player game_screen)
endif()
