# The recording draw and sound back ends of the text-menu framework
# (tests/support/TclRecorder.h). Included where needed; declared once.
if(NOT TARGET test_tcl_recorder)
  add_library(test_tcl_recorder STATIC ${PROJECT_SOURCE_DIR}/tests/support/TclRecorder.cpp)
  target_link_libraries(test_tcl_recorder PUBLIC servicemenu_tcl)
endif()
