// What the small window programs on the scene framework share (the lit
// model, the cloth sleeve, the split screen): the window they start, the
// background pass, a camera and main light, the ready and stop files their
// picture tests use, and loading a scene file written in the program.
#pragma once

#include <cstdint>

#include "sceneframe/RenderConfig.h"
#include "tools/writers/SceneFixture.h"

class _sCamera;
class _sSceneManager;

namespace KScene {
class SceneDatabase;
}

namespace windowscript {

// From _sSystem::userInitialize: a width x height window with its title, no
// settings file, the framework started with `config`.
void start(uint32_t width, uint32_t height, const char* title, const KScene::RenderConfig& config = {});

// Pass 10, clearing colour and depth to 0x305070 (alpha as given) first.
void clearBackground(_sSceneManager& pass, uint8_t alpha = 0xFF);

// A 45-degree view of a 640 x 480 window from `eye` towards `target`, y up.
void look(_sCamera& camera, const _sSerial::_sVector3d& eye, const _sSerial::_sVector3d& target);

// Main light 0 of the scene: white, shining along `direction`.
void mainLight(const _sSerial::_sVector3d& direction, float ambient);

// Whether the file named by environment variable `name` exists.
bool stopAsked(const char* name);

// Creates the file named by environment variable `name`, once.
void signalReady(const char* name, bool& done);

// A scene database over `file` (which must outlive it); null when empty.
KScene::SceneDatabase* open(scenefixture::Bytes& file);

// Whether the database has come up and can give scene objects.
bool isLoaded(KScene::SceneDatabase* database);

}  // namespace windowscript
