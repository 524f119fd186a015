// KScene::VkManager: the effect manager of the scene framework. So far only
// its life cycle, which the framework drives; the effect bridge joins here.
#pragma once

namespace KScene {

class VkManager {
public:
    static void initialize(void* heap, void* parameter);
    static void terminate();
};

}  // namespace KScene
