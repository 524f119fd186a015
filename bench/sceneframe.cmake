# The hair mesh's frame and a morph rebuild, each beside a memcpy of the
# same vertex bytes.
courtside_bench(bench_hair_morph SOURCES HairMorphBench.cpp ${PROJECT_SOURCE_DIR}/tests/src/system/Hooks.cpp
  ${PROJECT_SOURCE_DIR}/tests/sceneframe/Procs.cpp LIBS sceneframe)
