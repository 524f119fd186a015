// The parts of the scene framework that load scene databases, run in the
// test's process: the engine's table, a worker pool, the file loader, the
// renderer hub and the database manager. A frame is the loader's step on
// the game side and the manager's run on the main side.
#pragma once

#include "emu/kit/Kit.h"
#include "runtime/thread/ThreadPool.h"
#include "sceneframe/Loader.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "src/system/System.h"
#include "tests/src/serial/SceneLoadSupport.h"

namespace scenetest {

[[nodiscard]] inline bool startDatabaseFrames(int workers) {
    emu::kit::reset();
    loadtest::startScene();
    _sSystem::pThreadPool = new quorin::ThreadPool();
    if (!_sSystem::pThreadPool->initialize(workers)) return false;
    KScene::Loader::initialize();
    KScene::Scene::initialize(nullptr);
    KScene::SceneDatabase::initializeManager();
    return true;
}

inline void stopDatabaseFrames() {
    KScene::SceneDatabase::terminateManager();
    KScene::Scene::terminate();
    KScene::Loader::terminate();
    _sSystem::pThreadPool->waitDone(-1);
    _sSystem::pThreadPool->terminate();
    delete _sSystem::pThreadPool;
    _sSystem::pThreadPool = nullptr;
    _sSerial::_sSceneDatabase::checkKill();
    _sScene::terminate();
    emu::kit::reset();
}

inline void databaseFrame() {
    KScene::Loader::instance_->exec();
    KScene::SceneDatabase::executeManager();
}

}  // namespace scenetest
