#include "sceneframe/VkManager.h"

namespace KScene {

void VkManager::initialize(void*, void*) {}

void VkManager::terminate() {}

}  // namespace KScene
