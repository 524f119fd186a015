#include "sceneframe/Scene.h"

#include "sceneframe/Fix.h"

namespace KScene {

void Scene::initialize(const RenderConfig*) { Fix::initialize(); }

void Scene::terminate() { Fix::terminate(); }

void Scene::preRender() {}

void Scene::postRender() {}

void Scene::executeInDrawPhase() { Fix::executeInDrawPhase(); }

}  // namespace KScene
