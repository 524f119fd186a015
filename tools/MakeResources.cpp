// make_resources OUT_DIR: writes the project's own resource tree under
// OUT_DIR ("OUT_DIR/resource/..."), the same bytes on every run.
#include <cstdio>
#include <string>
#include <vector>

#include "sceneframe/Framework.h"
#include "src/system/System.h"
#include "tools/writers/FullResourceTree.h"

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
    const bool ok = resourcetree::writeFull(argv[1], &files);
    std::printf("make_resources: %zu files under %s/resource%s\n", files.size(), argv[1], ok ? "" : " (with errors)");
    return ok ? 0 : 1;
}
