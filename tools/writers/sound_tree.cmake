# The sound and movie part of the project's own tree
# (tools/writers/SoundTree.h). Included where needed; declared once.
include(${PROJECT_SOURCE_DIR}/tools/writers/CueSheetWriter.cmake)
include(${PROJECT_SOURCE_DIR}/tools/writers/media_writer.cmake)
if(NOT TARGET sound_tree)
  add_library(sound_tree STATIC ${PROJECT_SOURCE_DIR}/tools/writers/SoundTree.cpp)
  target_link_libraries(sound_tree PUBLIC test_cue_sheet_writer media_writer game_core game_sound game_player)
endif()
