// make_resources OUT_DIR: writes the project's own resource tree under
// OUT_DIR ("OUT_DIR/resource/..."), the same bytes on every run.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sceneframe/Framework.h"
#include "src/system/System.h"
#include "tools/writers/FullResourceTree.h"
#include "tools/writers/SoundTree.h"

// The writers link the game's libraries for their tables; the engine and
// the framework are never started here.
void _sSystem::userInitialize() {}
void _sSystem::userExecute() {}
void _sSystem::userTerminate() {}
bool KScene::procInitialize() { return true; }
bool KScene::procUpdate() { return true; }
bool KScene::procDraw() { return true; }
bool KScene::procTerminate() { return true; }

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_resources OUT_DIR\n");
        return 2;
    }
    std::vector<std::string> files;
    bool ok = resourcetree::writeFull(argv[1], &files);
    // The sounds, music and movies in place of the start-up tree's silent
    // cue sheets.
    std::vector<std::string> media;
    std::string error;
    if (!soundtree::write(argv[1], &media, &error)) {
        std::fprintf(stderr, "make_resources: %s\n", error.c_str());
        ok = false;
    }
    for (const std::string& m : media)
        if (std::find(files.begin(), files.end(), m) == files.end()) files.push_back(m);
    std::printf("make_resources: %zu files under %s/resource%s\n", files.size(), argv[1], ok ? "" : " (with errors)");
    return ok ? 0 : 1;
}
