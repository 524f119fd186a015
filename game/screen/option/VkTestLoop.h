// usrVkTestLoop: the effect viewer, child 5 of the option mode: plays the
// effect of start-up entry 58 with its branch 50 on list 20, in front of
// the view camera. It can always be left.
#pragma once

#include "game/screen/option/ViewerPage.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class usrVkTestLoop : public usrOpViewerPage {
public:
    static constexpr int kENTRY = 58;
    static constexpr int kBRANCH = 50;
    static constexpr int kLIST = 20;

    explicit usrVkTestLoop(mtrLoopManager* pages);
    ~usrVkTestLoop() override { finish(); }
    void init() override;
    void exec() override;
    void finish() override;
    void draw();

    KScene::VkHandle* getHandle() const { return pHandle_; }

private:
    KScene::VkHandle* pHandle_ = nullptr;
    KScene::VkResource* pResource_ = nullptr;
};
