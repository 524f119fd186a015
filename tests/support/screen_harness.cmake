# Tools for tests of the game's screens on the headless root
# (tests/support/ScreenHarness.h). Included where needed; declared once.
include(${PROJECT_SOURCE_DIR}/tests/support/headless_tennis.cmake)
if(NOT TARGET test_screen_harness)
  add_library(test_screen_harness STATIC ${PROJECT_SOURCE_DIR}/tests/support/ScreenHarness.cpp)
  target_link_libraries(test_screen_harness PUBLIC test_headless_tennis game_core game_screen)
endif()
