/*
 * Wraps the steps a small window program needs around the framework: bring up the system and
 * window, set up a pass, camera and light, and load a scene from memory. Two environment variables
 * name files that serve as signals between the program and its test: signalReady creates one,
 * stopAsked looks for the other.
 */
#include "tests/support/WindowScript.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "sceneframe/AdxSetup.h"
#include "sceneframe/Framework.h"
#include "sceneframe/Light.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "src/scene/Camera.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"

namespace windowscript {

void start(uint32_t width, uint32_t height, const char* title, const KScene::RenderConfig& config) {
    // Size, title and flags are stored before initialize() runs.
    _sSystem::ulWindowSizeX = width;
    _sSystem::ulWindowSizeY = height;
    _sSystem::setTitleName(title);
    _sSystem::ulFlags |= _sSystem::FLAG_INI_DISABLED | _sSystem::FLAG_MICROSECOND_TIMER;
    _sSystem::initialize(nullptr, 0);
    // The framework takes a pointer to a config it may write to, so it gets a copy of the caller's
    // constant one.
    KScene::RenderConfig started = config;
    KScene::Framework::start(&started, KScene::AdxSetup());
}

void clearBackground(_sSceneManager& pass, uint8_t alpha) {
    pass.initialize(10);
    _sSerial::_sColor8 clear;
    clear.set(0x30, 0x50, 0x70, alpha);
    pass.setViewportClearMode(true, true, clear);
}

void look(_sCamera& camera, const _sSerial::_sVector3d& eye, const _sSerial::_sVector3d& target) {
    camera.vEye = eye;
    camera.vTarget = target;
    camera.vUp = {0.0f, 1.0f, 0.0f};
    camera.setPerspective(0.78539816f, 640.0f / 480.0f, 0.5f, 100.0f);
}

void mainLight(const _sSerial::_sVector3d& direction, float ambient) {
    // Without a scene the call does nothing, so it has to be made once the scene exists.
    if (KScene::Scene::instance_ == nullptr) return;
    KScene::MainLight& light = KScene::Scene::instance_->light().pendingMainLights[0];
    light.direction[0] = direction.x;
    light.direction[1] = direction.y;
    light.direction[2] = direction.z;
    for (int k = 0; k < 3; ++k) {
        light.colour[k] = 1.0f;
        light.ambient[k] = ambient;
    }
}

bool stopAsked(const char* name) {
    const char* path = std::getenv(name);
    struct stat st;
    // An unset variable counts as no request; only the file's existence matters, not its content.
    return path != nullptr && ::stat(path, &st) == 0;
}

void signalReady(const char* name, bool& done) {
    if (done) return;
    // Set before the file is tried, so a failed creation is not repeated on later calls.
    done = true;
    if (const char* path = std::getenv(name)) {
        if (std::FILE* f = std::fopen(path, "w")) std::fclose(f);
    }
}

KScene::SceneDatabase* open(scenefixture::Bytes& file) {
    if (file.empty()) return nullptr;
    return KScene::SceneDatabase::create(file.data(), static_cast<unsigned>(file.size()), true, false);
}

bool isLoaded(KScene::SceneDatabase* database) {
    return database != nullptr && database->isInitialized() && database->database() != nullptr;
}

}  // namespace windowscript
