# The MPEG-1 movie writer over FFmpeg's encoder. Included wherever it is
# needed; declared once.
if(NOT TARGET test_mpeg_writer)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MPEG_WRITER_LIBS REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
  add_library(test_mpeg_writer STATIC ${PROJECT_SOURCE_DIR}/tests/support/MpegWriter.cpp)
  target_link_libraries(test_mpeg_writer PUBLIC PkgConfig::MPEG_WRITER_LIBS)
endif()
