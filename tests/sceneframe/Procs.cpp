// The game's four operations for suites that link the framework without
// starting it.
#include "sceneframe/Framework.h"

bool KScene::procInitialize() { return true; }
bool KScene::procUpdate() { return true; }
bool KScene::procDraw() { return true; }
bool KScene::procTerminate() { return true; }
