# A court in a known state on the headless game root (tests/support/
# CourtState.h). Included where needed; declared once.
include(${PROJECT_SOURCE_DIR}/tests/support/headless_tennis.cmake)
if(NOT TARGET test_court_state)
  add_library(test_court_state STATIC ${PROJECT_SOURCE_DIR}/tests/support/CourtState.cpp)
  target_link_libraries(test_court_state PUBLIC test_headless_tennis game_core)
endif()
