// What scene databases need to load in a test's process: the kit's file
// layer, the object system and the renderer's table, the engine's worker
// pool, the file loader, the renderer hub and the scene-database manager;
// and their tear-down in the reverse order.
#pragma once

#include <gtest/gtest.h>

#include "emu/kit/Kit.h"
#include "runtime/thread/ThreadPool.h"
#include "sceneframe/Loader.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "src/system/System.h"
#include "tests/src/serial/SceneLoadSupport.h"

namespace scenedbrig {

inline void start(int workers) {
    emu::kit::reset();
    loadtest::startScene();
    _sSystem::pThreadPool = new quorin::ThreadPool();
    ASSERT_TRUE(_sSystem::pThreadPool->initialize(workers));
    KScene::Loader::initialize();
    KScene::Scene::initialize(nullptr);
    KScene::SceneDatabase::initializeManager();
}

inline void stop() {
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

}  // namespace scenedbrig
