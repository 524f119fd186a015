// Camera animations of the start-up file list played on the game camera.
#pragma once

namespace KScene {
class SceneAnim;
}

class SceneAnimUtil {
public:
    // A new scene animation of entry n, playing once from frame 0 on the
    // game camera; the caller owns it. Null for an entry that is no
    // animation.
    static KScene::SceneAnim* start(int n);
};
