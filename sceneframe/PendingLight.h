// Least KScene::Light until the light and its shadows join: the game-side
// list of main lights and the copy the render reads.
#pragma once

#include <vector>

#include "sceneframe/MainLight.h"

namespace KScene {

class Light {
public:
    Light() : current_(1), pending_(1) {}

    // Draw phase: what the game set becomes what the next render reads.
    void executeInDrawPhase() { current_ = pending_; }

    std::vector<MainLight>& pending() { return pending_; }
    const std::vector<MainLight>& current() const { return current_; }

private:
    std::vector<MainLight> current_;
    std::vector<MainLight> pending_;
};

}  // namespace KScene
