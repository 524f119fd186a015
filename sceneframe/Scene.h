// KScene::Scene: the scene framework's renderer front. So far it makes and
// frees the notice overlay and hands its lines over in the draw phase; the
// renderer itself joins here.
#pragma once

namespace KScene {

class RenderConfig;

class Scene {
public:
    // Main thread, from the framework's construction.
    static void initialize(const RenderConfig* config);
    static void terminate();
    // Main thread, at the start and the end of every scene execution.
    static void preRender();
    static void postRender();
    // Game thread, last in the game's draw phase.
    static void executeInDrawPhase();
};

}  // namespace KScene
