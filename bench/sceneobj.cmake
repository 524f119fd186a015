# The renderer's draw-phase hand-over of 64 scene objects with 60-bone
# palettes, beside a memcpy of the palette bytes.
include(${PROJECT_SOURCE_DIR}/tools/writers/skeleton_fixture.cmake)
courtside_bench(bench_scene_obj SOURCES SceneObjBench.cpp ${PROJECT_SOURCE_DIR}/tests/src/system/Hooks.cpp
  ${PROJECT_SOURCE_DIR}/tests/sceneframe/Procs.cpp LIBS sceneframe skeleton_fixture)
