// KScene::Scene: the scene framework's renderer front. So far it makes and
// frees the notice overlay, hands its lines over in the draw phase, and keeps
// the scene databases' index-buffer uploads: a database asks for one in the
// game-side list, the draw phase flips the lists, and the main thread uploads
// the other list's databases before it renders. The renderer itself joins
// here.
#pragma once

#include <vector>

namespace KScene {

class RenderConfig;
class SceneDatabase;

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

    // Game thread: the database's index buffer is uploaded before the render
    // that follows the next draw phase.
    static void requestUpdate(SceneDatabase* db);
    // Takes every request of the database out of both lists.
    static void removeUpdateRequest(SceneDatabase* db);

    // The game-side half of every double-buffered list.
    static int bufferIndex() { return bufferIndex_; }
    // Game or main thread while the other is not at its lists.
    static const std::vector<SceneDatabase*>& updateRequests(int index) { return updateRequests_[index & 1]; }

private:
    static inline int bufferIndex_ = 0;
    static inline std::vector<SceneDatabase*> updateRequests_[2];
};

}  // namespace KScene
