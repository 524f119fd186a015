# The xaf archive builder, for the archive tests and the archive fuzz target.
# Included wherever it is needed; declared once.
if(NOT TARGET test_xaf_builder)
  add_library(test_xaf_builder STATIC ${PROJECT_SOURCE_DIR}/tests/support/XafBuilder.cpp)
endif()
