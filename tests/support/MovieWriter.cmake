# The movie writer of the movie kit stand-in's format. Included wherever it
# is needed; declared once.
if(NOT TARGET test_movie_writer)
  add_library(test_movie_writer STATIC ${PROJECT_SOURCE_DIR}/tests/support/MovieWriter.cpp)
  target_link_libraries(test_movie_writer PUBLIC emu_kit)
endif()
