# The game's root object stepped in-process without fonts, renderer or frame
# pipeline (tests/support/HeadlessTennis.h). Included where needed; declared
# once.
if(NOT TARGET test_headless_tennis)
  add_library(test_headless_tennis STATIC ${PROJECT_SOURCE_DIR}/tests/support/HeadlessTennis.cpp)
  target_link_libraries(test_headless_tennis PUBLIC game_core emu)
endif()
