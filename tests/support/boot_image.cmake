# The boot disk's release images (tests/support/BootImageBuilder.h). Included
# where needed; declared once.
if(NOT TARGET test_boot_image)
  add_library(test_boot_image STATIC ${PROJECT_SOURCE_DIR}/tests/support/BootImageBuilder.cpp)
  target_link_libraries(test_boot_image PUBLIC cabinet)
endif()
