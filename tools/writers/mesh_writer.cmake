# The coloured-model writer (tools/writers/MeshWriter.h): rigid flat-coloured
# meshes on skeletons, written as scene files. Included where needed;
# declared once.
include(${PROJECT_SOURCE_DIR}/tools/writers/skeleton_fixture.cmake)
if(NOT TARGET mesh_writer)
  add_library(mesh_writer STATIC ${PROJECT_SOURCE_DIR}/tools/writers/MeshWriter.cpp)
  target_link_libraries(mesh_writer PUBLIC skeleton_fixture scene_fixture src_serial)
endif()
