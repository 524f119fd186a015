# The headless root with the emulated card readers
# (tests/support/RootWithReaders.h). Included where needed; declared once.
include(${PROJECT_SOURCE_DIR}/tests/support/headless_tennis.cmake)
include(${PROJECT_SOURCE_DIR}/tests/support/CardBuilder.cmake)
if(NOT TARGET test_root_with_readers)
  add_library(test_root_with_readers INTERFACE)
  target_link_libraries(test_root_with_readers INTERFACE test_headless_tennis emu_cardrw test_card_builder)
endif()
