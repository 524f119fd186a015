// usrItemMedalLoop: menu child 6. Shows each side's newly earned medals one
// after another as a turning 3D medal with its panel; a shot button (or the
// count-down) records each on the card. Follows the item screens' shared
// flow (ItemFlow.h); the medal panels may stay open for the gear or play
// style screen that follows.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/menu/ItemFlow.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class usrItemMedalLoop : public mtrLoop {
public:
    static constexpr int32_t kCOUNT_DOWN = 600;
    static constexpr int32_t kDECIDE_BELOW = 470;
    static constexpr int32_t kDECIDE_BELOW_NEXT = 570;
    static constexpr int32_t kSOUND_FRAME = 595;
    static constexpr int32_t kCLOSE_FRAME = 47;
    static constexpr int32_t kSWITCH_FRAME = 51;
    static constexpr int32_t kEXIT_AFTER = 60;
    // Frames from a decision to the next medal.
    static constexpr int32_t kNEXT_AFTER = 61;
    static constexpr int32_t kSTART_FRAME = 510;
    static constexpr int kMEDALS = 82;
    static constexpr long kGROUPS = 13;
    // Medal states.
    static constexpr int32_t kFETCH = 0;
    static constexpr int32_t kSHOWN = 1;
    static constexpr int32_t kNO_MORE = 2;
    // Grades.
    static constexpr int32_t kBRONZE = 0;
    static constexpr int32_t kSILVER = 1;
    static constexpr int32_t kGOLD = 2;
    // The medal-name variant of a side's medal texts, and its country one.
    static constexpr unsigned long kNAME_VARIANT = 0;
    static constexpr unsigned long kNAME_VARIANT_COUNTRY = 1;

    static const uint8_t medal_type_max_table[kGROUPS];

    usrItemMedalLoop() = default;
    ~usrItemMedalLoop() override;
    void init() override;
    void exec() override;
    void finish() override;
    void draw();

    // The number of a medal's name: 1 + the medals of the groups before its
    // group + its bit; a group past the table counts the whole table.
    static long medalNumber(long group, unsigned long bit);
    void checkGetMedalInfo(long side);
    void startMedalByPlayer();
    void restartMedalByPlayer(long side);
    void startMedalByKind(long side);
    void startMedalLight(long side);
    void restartMedalByKind(long side);
    void restartMedalLight(long side);
    void continueMedalByKind(long side);
    void finishMedalByPlayer();
    void finishMedalByKind(long side);
    void stopMedalInfo(long side);
    void deleteMedalByPlayer();
    void deleteMedalByKind(long side);
    void checkFinish3DMedal();
    void checkFinish2DMedalInfo();
    void checkEndEffect2DMedalInfo(long plno, long side);
    void checkContinueEffect2DMedalInfo(long plno, long side);

    int32_t aslMedalState_[item::kSIDES] = {kNO_MORE, kNO_MORE};
    long aslGroup_[item::kSIDES] = {};
    unsigned long aulBit_[item::kSIDES] = {};
    long aslGrade_[item::kSIDES] = {};
    long aslIndex_[item::kSIDES] = {};
    uint8_t aucDecided_[item::kSIDES] = {};
    uint8_t aucShowing_[item::kSIDES] = {};
    uint8_t aucPanelShown_[item::kSIDES] = {};
    int32_t aslFrames_[item::kSIDES] = {};
    int32_t aslShownFrames_[item::kSIDES] = {};
    int32_t aslState_[item::kSIDES] = {item::kABSENT, item::kABSENT};
    KScene::VkHandle* apMedal_[item::kSIDES] = {};
    KScene::VkResource* pMedalResource_ = nullptr;
    int32_t slCount_ = 0;
    uint8_t ucMedalDecided_ = 0;
    uint8_t ucBoth_ = 0;

private:
    void execSide(long side);
    // Every side concerned has no more medals and has decided.
    bool allShown() const;
    bool concerned(long side) const;
    // The sides vk_util::checkEntryPlayer entered.
    bool entered(long side) const;
    void medalMusic(long grade) const;
    KScene::VkHandle* panel(long side) const;
};
