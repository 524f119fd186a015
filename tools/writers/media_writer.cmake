# The movie and ADX stream writer over FFmpeg's encoders
# (tools/writers/MediaWriter.h). Included wherever it is needed; declared
# once.
if(NOT TARGET media_writer)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MEDIA_WRITER_LIBS REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
  add_library(media_writer STATIC ${PROJECT_SOURCE_DIR}/tools/writers/MediaWriter.cpp)
  target_link_libraries(media_writer PUBLIC PkgConfig::MEDIA_WRITER_LIBS)
endif()
