# The service menu program stepped in-process on an emulated cabinet
# (tests/support/ServiceMenuHarness.h). Included where needed; declared once.
include(${PROJECT_SOURCE_DIR}/tests/support/tcl_recorder.cmake)
if(NOT TARGET test_servicemenu_harness)
  add_library(test_servicemenu_harness STATIC ${PROJECT_SOURCE_DIR}/tests/support/ServiceMenuHarness.cpp)
  target_link_libraries(test_servicemenu_harness PUBLIC servicemenu_shell test_tcl_recorder emu_cardrw emu
    test_system_hooks)
endif()
