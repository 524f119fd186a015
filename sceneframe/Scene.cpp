#include "sceneframe/Scene.h"

#include <algorithm>
#include <mutex>

#include "sceneframe/Fix.h"
#include "sceneframe/SceneDatabase.h"

namespace KScene {

namespace {

// A database's destructor (main thread, in a manager run) withdraws its
// requests while the game thread may be adding to the game-side list.
std::mutex requestLock;

}  // namespace

void Scene::initialize(const RenderConfig*) {
    bufferIndex_ = 0;
    updateRequests_[0].clear();
    updateRequests_[1].clear();
    Fix::initialize();
}

void Scene::terminate() {
    updateRequests_[0].clear();
    updateRequests_[1].clear();
    Fix::terminate();
}

void Scene::preRender() {
    // The list filled before the last flip.
    std::lock_guard<std::mutex> hold(requestLock);
    std::vector<SceneDatabase*>& list = updateRequests_[1 - bufferIndex_];
    for (SceneDatabase* db : list) db->updateDynamic();
    list.clear();
}

void Scene::postRender() {}

void Scene::executeInDrawPhase() {
    std::unique_lock<std::mutex> hold(requestLock);
    for (SceneDatabase* db : updateRequests_[bufferIndex_]) db->flipDynamic();
    bufferIndex_ = 1 - bufferIndex_;
    hold.unlock();
    Fix::executeInDrawPhase();
}

void Scene::requestUpdate(SceneDatabase* db) {
    std::lock_guard<std::mutex> hold(requestLock);
    updateRequests_[bufferIndex_].push_back(db);
}

// Every request goes: one left behind would name a deleted database.
void Scene::removeUpdateRequest(SceneDatabase* db) {
    std::lock_guard<std::mutex> hold(requestLock);
    for (std::vector<SceneDatabase*>& list : updateRequests_) list.erase(std::remove(list.begin(), list.end(), db), list.end());
}

}  // namespace KScene
