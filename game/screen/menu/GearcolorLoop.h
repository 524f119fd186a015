// usrGearcolorLoop: menu child 5. A player on a newly issued card chooses,
// once, the colour of the wear the card starts with: the preview of the
// player's character turns in the first of four colours, the lever switches
// the colour, a shot button takes it as the card's default wear with the
// default racket. Follows the item screens' shared flow (ItemFlow.h).
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/menu/ItemFlow.h"

class costume_model;

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class usrGearcolorLoop : public mtrLoop {
public:
    static constexpr int32_t kCOUNT_DOWN = 1800;
    static constexpr int32_t kDECIDE_FROM = 1769;
    static constexpr int32_t kSOUND_FRAME = 1797;
    static constexpr int32_t kEXIT_AFTER = 30;
    static constexpr int kCOLOURS = 4;
    // The colour bytes of the four slots.
    static constexpr uint8_t kCOLOUR_BYTE[kCOLOURS] = {2, 3, 4, 5};
    static constexpr int kPANEL = 62;
    // Lever directions of setCursorPos.
    static constexpr long kCURSOR_UP = 1;
    static constexpr long kCURSOR_DOWN = 2;

    usrGearcolorLoop() = default;
    ~usrGearcolorLoop() override;
    void init() override;
    void exec() override;
    void finish() override;
    void draw();
    void setCursorPos(long direction, long side);
    void drawCursor(long side);
    void initVelkoraSettings();

    // The previewed wear kind of a character: the first generic design of
    // its own wear's body type.
    static uint8_t previewWear(long chara);
    // The side's preview, null without one.
    costume_model* preview(long side) const;

    uint8_t aucCursor_[item::kSIDES] = {};
    int32_t aslCursorFrames_[item::kSIDES] = {};
    int32_t aslState_[item::kSIDES] = {item::kABSENT, item::kABSENT};
    uint8_t aucDecided_[item::kSIDES] = {};
    int32_t aslColor_[item::kSIDES] = {};
    int32_t aslFrames_[item::kSIDES] = {};
    KScene::VkHandle* apPanel_[item::kSIDES] = {};
    KScene::VkResource* pPanelResource_ = nullptr;
    uint8_t ucBoth_ = 0;
    int32_t slCount_ = 0;

private:
    void setUpPreviews();
    void decide(long side);
    void releasePanels();
};
