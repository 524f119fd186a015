// Camera animations of the start-up file list played on the game camera.
#pragma once

class camera;

namespace KScene {
class SceneAnim;
}

class SceneAnimUtil {
public:
    // A new scene animation of entry n, playing once from frame 0 on the
    // game camera; the caller owns it. Null for an entry that is no
    // animation.
    static KScene::SceneAnim* start(int n);

    // The game's camera director, set by the root while it holds one; its
    // view 1 is the game camera (reached through the director's table, so
    // this library does not link the court).
    static camera* director_;
};
