# The check of a library's reflected classes against a table
# (tests/support/SchemaCheck.h). Included where needed; declared once.
if(NOT TARGET test_schema_check)
  add_library(test_schema_check STATIC ${PROJECT_SOURCE_DIR}/tests/support/SchemaCheck.cpp)
  target_link_libraries(test_schema_check PUBLIC runtime_object GTest::gtest)
endif()
