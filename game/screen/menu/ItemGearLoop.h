// usrItemGearLoop: menu child 7. Shows each side's newly won or renewed
// gear item, a wear item on the preview of the player's character or a
// racket spinning before the camera; the lever chooses between wearing it
// now and keeping the current item, a shot button confirms, and the item
// is owned either way. Follows the item screens' shared flow (ItemFlow.h).
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/data/Card.h"
#include "game/screen/menu/ItemFlow.h"
#include "src/serial/Math.h"

class costume_model;
class modelLoadCommon;

namespace KScene {
class SceneObj;
class VkHandle;
}  // namespace KScene

class usrItemGearLoop : public mtrLoop {
public:
    static constexpr int32_t kCOUNT_DOWN = 1200;
    static constexpr int32_t kDECIDE_FROM = 1169;
    static constexpr int32_t kSOUND_FRAME = 1197;
    static constexpr int32_t kCLOSE_FRAME = 17;
    static constexpr int32_t kSWITCH_FRAME = 21;
    static constexpr int32_t kEXIT_AFTER = 30;
    // Item categories.
    static constexpr uint8_t kWEAR = 0;
    static constexpr uint8_t kRACKET = 1;
    static constexpr uint8_t kNONE = 255;
    // Choices.
    static constexpr int32_t kWEAR_NEW = 0;
    static constexpr int32_t kKEEP = 1;
    // What a leaving model moves a frame.
    static constexpr float kLEAVE_STEP = 4.2857141f;

    usrItemGearLoop() = default;
    ~usrItemGearLoop() override;
    void init() override;
    void exec() override;
    void finish() override;
    void draw();

    void initModelLoad();
    void execModelLoad();
    bool isFinishModelLoad(long side) const;
    void finishModelLoad() {}
    void execModel();
    void drawModel();
    void finishModel();
    void initVelkoraSettings();
    void checkFinish2DGearInfo();
    void checkEndEffect2DGearInfo(long plno, long side);
    void checkContinueEffect2DGearInfo(long side);
    void checkCursorEffect(long side, int branch, int pageBranch, int list);

    // The racket's world matrix: at the placement, turned a quarter back
    // about X and by the count-down in degrees about Z.
    static _sSerial::_sMatrix34 racketMatrix(const _sSerial::_sVector3d& at, int32_t countDown);
    costume_model* preview(long side) const;

    uint8_t aucCategory_[item::kSIDES] = {kNONE, kNONE};
    CARD_DATA::gear aGear_[item::kSIDES] = {};
    modelLoadCommon* apRacketLoad_[item::kSIDES] = {};
    KScene::SceneObj* apRacket_[item::kSIDES] = {};
    _sSerial::_sVector3d avRacketPos_[item::kSIDES] = {};
    uint8_t aucLeaving_[item::kSIDES] = {};
    uint8_t aucRenewed_[item::kSIDES] = {};
    int32_t aslState_[item::kSIDES] = {item::kABSENT, item::kABSENT};
    uint8_t aucDecided_[item::kSIDES] = {};
    int32_t aslChoice_[item::kSIDES] = {kKEEP, kKEEP};
    int32_t aslFrames_[item::kSIDES] = {};
    uint8_t ucFresh_ = 0;
    uint8_t ucBoth_ = 0;
    int32_t slCount_ = 0;

private:
    void execSide(long side);
    void decide(long side);
    void releaseRackets();
    KScene::VkHandle* panel(long side) const;
};
