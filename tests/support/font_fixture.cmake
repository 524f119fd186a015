# The font fixtures (tests/support/FontFixture.h) over the font writer.
# Included by the test folders that use them; the target is made once.
if(NOT TARGET font_fixture)
  add_library(font_fixture STATIC ${PROJECT_SOURCE_DIR}/tests/support/FontFixture.cpp)
  target_link_libraries(font_fixture PUBLIC font_writer GTest::gtest)
endif()
