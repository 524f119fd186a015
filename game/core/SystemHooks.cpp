// The game's engine hooks and its four game-thread operations: all of them
// go to the one game root object.
#include "game/core/Tennis.h"
#include "sceneframe/Framework.h"
#include "src/system/System.h"

void _sSystem::userInitialize() {
    tennis::initializeSystem();
    g_pTennis = new tennis();
}

void _sSystem::userExecute() { KScene::Framework::execute(); }

void _sSystem::userTerminate() {
    if (g_pTennis == nullptr) return;
    delete g_pTennis;
    g_pTennis = nullptr;
}

bool KScene::procInitialize() {
    g_pTennis->initialize();
    return true;
}

bool KScene::procUpdate() { return g_pTennis->procMain(); }

bool KScene::procDraw() {
    g_pTennis->draw();
    return true;
}

bool KScene::procTerminate() {
    g_pTennis->terminate();
    return true;
}
