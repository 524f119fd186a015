// usrItemPlaystyleLoop: menu child 8, the last item screen. Shows each
// side's current and newly offered play style side by side with four
// gauges each; the lever chooses, a shot button accepts (the card's style
// changes and the play parameters are built anew) or declines. Follows the
// item screens' shared flow (ItemFlow.h) but for its last hand-over.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/menu/ItemFlow.h"

namespace KScene {
class VkHandle;
}  // namespace KScene

// Gauge levels a, b, c, d of each style effect id (row = id - 1): list
// numbers of the gauge branches.
constexpr int kPLAYSTYLE_IDS = 46;
extern const int32_t g_change_playstyle_param[kPLAYSTYLE_IDS][4];

class usrItemPlaystyleLoop : public mtrLoop {
public:
    static constexpr int32_t kCOUNT_DOWN = 1200;
    static constexpr int32_t kDECIDE_FROM = 1169;
    static constexpr int32_t kSOUND_FRAME = 1197;
    static constexpr int32_t kCLOSE_FRAME = 17;
    static constexpr int32_t kEXIT_AFTER = 30;
    static constexpr int32_t kACCEPT = 0;
    static constexpr int32_t kKEEP = 1;
    // The play-style-name variant of a side's play style texts, and its
    // country one.
    static constexpr unsigned long kNAME_VARIANT = 0;
    static constexpr unsigned long kNAME_VARIANT_COUNTRY = 1;

    usrItemPlaystyleLoop() = default;
    ~usrItemPlaystyleLoop() override = default;
    void init() override;
    void exec() override;
    void finish() override;
    void draw();
    void initVelkoraSettings();
    void showChallengeNewPlaystyle(long side);
    static long translateVkIdToTxtId(long id);
    void checkFinish2DPlaystyleInfo();
    void checkEndEffect2DPlaystyleInfo(long side);

    // The gauge row of an effect id; row 0 for an id outside 1..46 (the
    // offered id after 46 wraps to 0).
    static const int32_t* gauges(long id);
    // The style model of an effect id: id - 1, 0 outside 1..46.
    static int modelOf(long id);

    int32_t aslCurrent_[item::kSIDES] = {};
    int32_t aslOffered_[item::kSIDES] = {};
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
    void handOver();
    KScene::VkHandle* panel(long side) const;
};
