# The cue-sheet writer of the project's cue-sheet format. Included wherever
# it is needed; declared once.
if(NOT TARGET test_cue_sheet_writer)
  add_library(test_cue_sheet_writer STATIC ${PROJECT_SOURCE_DIR}/tools/writers/CueSheetWriter.cpp)
  target_link_libraries(test_cue_sheet_writer PUBLIC device_kit)
endif()
