# The card file builder, for the card reader tests. Included wherever it is
# needed; declared once.
if(NOT TARGET test_card_builder)
  add_library(test_card_builder STATIC ${PROJECT_SOURCE_DIR}/tests/support/CardBuilder.cpp)
  target_link_libraries(test_card_builder PUBLIC emu_cardrw game_data)
endif()
