/*
 * Turns START presses on two sides into start requests, plays the coin and credit sounds, and
 * chooses the caption text for each side. exec() works in a fixed order: requests first, then
 * sound, counts, per-side flags and, when a caption has stood long enough, the phases; draw()
 * turns those flags and phases into text. init() has to run before both, because mode, costs and
 * free play are copied from the applied configuration there. In mode 1 both sides pay from side
 * 0's pool, while in mode 2 each side is asked about its own. A start request does not charge
 * anything; execGame() and execContinue() do that.
 */
#include "game/core/Credit.h"

#include <cstdio>
#include <cstring>

#include "cabinet/amCredit.h"
#include "game/core/MtrLoop.h"
#include "game/core/Pad.h"
#include "game/core/StartupLoop.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/core/VkCardInfo.h"
#include "game/data/Backup.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/sound/Sound.h"
#include "src/system/ArcadeManager.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/InterfaceJvsManager.h"

using arcade::_sArcadeManager;

namespace {

constexpr uint8_t kGAME_START = 0;
constexpr uint8_t kGAME_CONTINUE = 1;
constexpr int kSHARED = 0;

const vs* sides() { return g_pTennis != nullptr ? g_pTennis->pVs_ : nullptr; }
bool gameplaying(long side) { return sides() != nullptr && sides()->isGameplaying(side); }
bool inContinue(long side) { return sides() != nullptr && sides()->isContinue(side); }
long gameType() { return g_pTennis != nullptr ? g_pTennis->getGameType() : 0; }

// A side the cabinet does not know has no credit.
int32_t status(long side, uint8_t kind) {
    // Callers read 2 as enough for the kind asked, 1 as a start that is still short and 0 as
    // nothing inserted. Testing before the cast matters: getContinue_ok() can pass -1, which would
    // become 255 as a uint8_t.
    if (side != 0 && side != 1) return 0;
    return amCreditGetStatus(static_cast<uint8_t>(side), kind);
}

bool topMode(long mode) {
    return g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr && g_pTennis->pLoopManager_->checkMode(mode);
}

bool startTriggered(int i) {
    if (g_pTennis == nullptr || g_pTennis->pPad_ == nullptr || g_pTennis->pPad_[i] == nullptr) return false;
    return (g_pTennis->pPad_[i]->getTrigger() & pad::kSTART) != 0;
}

vk_card_info* caption() { return g_pTennis != nullptr ? g_pTennis->pVkCardInfo_ : nullptr; }

// Fallback for a configuration the arcade layer does not accept. The struct is zeroed first so
// that a field not named here is never left over from the rejected one; coinChute 0 leads init()
// to mode 1.
void applyDefault(AM_CREDIT_CONFIG& c) {
    std::memset(&c, 0, sizeof c);
    c.maxCredit = tennis::getCountry() != 0 ? 24 : 9;
    c.maxService = 9;
    c.players = 2;
    c.coinChute = 0;
    c.serviceType = 1;
    c.preset = 0;
    c.freePlay = 0;
    c.coinRate[0] = c.coinRate[1] = 1;
    c.bonusAdder = 0;
    c.coinToCredit = 1;
    for (uint8_t& cost : c.gameCost) cost = 1;
}

}  // namespace

void credit::init() {
    AM_CREDIT_CONFIG config = _sArcadeManager::_arcadeContext.credit.m_Config;
    // These two values are imposed whatever the stored configuration says, as the arrays and loops
    // here are built for exactly two sides.
    if (config.maxService != 9) config.maxService = 9;
    if (config.players != 2) config.players = 2;
    _sArcadeManager::setCreditConfig(&config);
    // The flag is looked at only after the configuration has been handed over; a rejected one is
    // replaced as a whole, not repaired field by field.
    if (!_sArcadeManager::_isValidCreditConfig) {
        applyDefault(config);
        _sArcadeManager::setCreditConfig(&config);
    }

    // Every node count other than 1 and 2, zero included, raises the error, but the settings below
    // are still taken over.
    switch (_sInterfaceJvsManager::_nDetectNodes) {
    case 1: amCreditSetDistribution(32, 0); break;
    case 2:
        amCreditSetDistribution(16, 17);
        // The second side's switches come from the second board.
        _sInterfaceJvs::selectDevice(_sInterfaceJvs::PORT_1, _sInterfaceJvs::DEVICE_1, _sInterfaceJvs::MAPPING_1,
                                     _sInterfaceJvsManager::NODE_1, _sInterfaceJvsManager::PLAYER_0);
        break;
    default:
        if (g_pTennis != nullptr) g_pTennis->setError(tennis::kERROR_NO_JVS);
        break;
    }

    // Read back from the context instead of the local copy, so the game follows what was applied.
    const AM_CREDIT_CONFIG& applied = _sArcadeManager::_arcadeContext.credit.m_Config;
    ucSeparate_ = applied.coinChute;
    slMode_ = applied.coinChute != 0 ? 2 : 1;
    bFreeplay_ = applied.freePlay == 1;
    ucStart_cost_ = applied.gameCost[kGAME_START];
    ucContinue_cost_ = applied.gameCost[kGAME_CONTINUE];
    slSound_ = 0;
}

bool credit::isEnough(long side, bool pair) const {
    if (bFreeplay_) return true;
    // In mode 2 a simultaneous press changes nothing, since the sides do not share credits.
    if (slMode_ == 2) return status(side, kGAME_START) == 2;
    if (!pair || side == 0) return status(0, kGAME_START) == 2;
    return aSide_[1].credit >= 2u * ucStart_cost_;
}

// Returns 1 when the continue can be paid, -1 when this side or the shared pool is short, and -2
// when this side could pay but its opponent could not. A pair in mode 1 needs two continues in the
// pool: at a cost of 2, three credits give -1 and four give 1. With no versus object the opponent
// stays -1, whose status is 0, so a side that can pay gets -2.
long credit::getContinue_ok(long side, bool pair) const {
    if (bFreeplay_) return 1;
    if (pair) {
        if (slMode_ == 1) return aSide_[0].credit >= 2u * ucContinue_cost_ ? 1 : -1;
        long other = -1;
        if (const vs* v = sides()) other = side == v->getGame_master() ? v->getVs_player() : v->getGame_master();
        if (status(side, kGAME_CONTINUE) != 2) return -1;
        if (status(other, kGAME_CONTINUE) != 2) return -2;
        return 1;
    }
    // A side short of credit in mode 2 may still continue on side 0's.
    if (slMode_ == 2 && status(side, kGAME_CONTINUE) == 2) return 1;
    return status(0, kGAME_CONTINUE) == 2 ? 1 : -1;
}

// The result of amCreditIsEnough() is dropped because the call is made for its charge, which falls
// on side 0 in mode 1. Free play skips the charge but the play is still counted in the backup.
void credit::execGame(long side) {
    if (side != 0 && side != 1) return;
    if (!bFreeplay_) amCreditIsEnough(slMode_ == 2 ? static_cast<uint8_t>(side) : 0, kGAME_START);
    if (g_pTennis != nullptr && g_pTennis->pBackup_ != nullptr)
        g_pTennis->pBackup_->addNum_of_play_buf(static_cast<int32_t>(side));
    resetCounter();
}

void credit::execContinue(long side) {
    if (side != 0 && side != 1) return;
    if (!bFreeplay_) amCreditIsEnough(slMode_ == 2 ? static_cast<uint8_t>(side) : 0, kGAME_CONTINUE);
    if (g_pTennis != nullptr && g_pTennis->pBackup_ != nullptr)
        g_pTennis->pBackup_->addNum_of_play_buf(static_cast<int32_t>(side));
    resetCounter();
}

// Phase 0 shows the credit count in both modes, so a coin or a start brings the new count up at
// once and gives it a full caption period.
void credit::resetCounter() {
    slCounter_ = 0;
    aslPhase_[0] = aslPhase_[1] = 0;
}

long credit::getSound_player(long side) const {
    if (slMode_ == 2) return side == 0 || side == 1 ? aslSound_player_[side] : 0;
    return slSound_;
}

// Coins are counted silently on the loading and card screens, not on the
// warning screen.
bool credit::muted() const {
    if (!topMode(0)) return false;
    const auto* startup = g_pTennis != nullptr ? dynamic_cast<const usrStartupLoop*>(g_pTennis->pLoop_[0]) : nullptr;
    // If the start-up loop or its manager cannot be found while mode 0 runs, the answer is muted.
    return startup == nullptr || startup->getManager() == nullptr || !startup->getManager()->checkMode(2);
}

// The side indexes the cabinet's array unchecked; updateCredit() passes only 0 and 1.
credit::Side credit::sideNow(long side) const {
    const auto& context = _sArcadeManager::_arcadeContext;
    Side s;
    s.coin = context.backup.m_CreditData[side].coin;
    s.credit = context.backup.m_CreditData[side].credit;
    // Separate credits: the second side's coins are the second board's
    // first chute.
    if (side == 1 && slMode_ == 2 && ucSeparate_ != 0) s.coin = context.backup.m_Bookkeeping.counter[2];
    return s;
}

void credit::updateCredit() {
    // The sound carries no side, so in mode 2 it is assigned by comparing counts. If side 1's
    // coins go from 4 to 5 while a sound is set, side 1 gets 1 and side 0 keeps the 0 that exec()
    // wrote. Coins are tested before credits, so a coin that also completes a credit is reported
    // as a coin.
    const Side before[2] = {aSide_[0], aSide_[1]};
    for (long i = 0; i < 2; ++i) aSide_[i] = sideNow(i);
    for (uint32_t i = 0; i < (slMode_ == 2 ? 2u : 1u); ++i) amCreditGetCreditString(i);
    for (long i = 0; i < 2; ++i) {
        if (slMode_ != 2) {
            aslSound_player_[i] = slSound_;
        } else if (slSound_ != 0 && aSide_[i].coin != before[i].coin) {
            aslSound_player_[i] = 1;
        } else if (slSound_ != 0 && aSide_[i].credit != before[i].credit) {
            aslSound_player_[i] = 2;
        }
    }
}

void credit::exec() {
    const bool pair = startTriggered(0) && startTriggered(1);
    if (const vs* v = sides()) {
        for (long i = 0; i < 2; ++i) {
            if (!startTriggered(static_cast<int>(i)) || topMode(0)) continue;
            if (v->isGameplaying(i) || v->isGameover(i) || v->isReqStart_player(i) || v->isReq_vs_game()) continue;
            // The lock is initially true, so START does nothing until resetDont_start() is called.
            // A continue sequence that is ready or running blocks it too, as does a game-over
            // sequence.
            if (slContinue_seq_ != 1 || slGameover_seq_ != 1 || bStart_locked_) continue;
            if (isEnough(i, pair) || bFreeplay_) g_pTennis->pVs_->reqStart_game(i);
        }
    }

    // Cleared on each update, so a sound can be read for one update only. updateCredit() relies on
    // this when it leaves a side untouched.
    slSound_ = 0;
    aslSound_player_[0] = aslSound_player_[1] = 0;
    const bool mute = muted();
    if (!bFreeplay_) {
        const int32_t s = amCreditGetSound();
        sound* player = g_pTennis != nullptr ? g_pTennis->pSound_ : nullptr;
        if (s == 1 || s == 2) {
            if (!mute) {
                if (player != nullptr) player->playSe(9, s == 1 ? 0 : 1, false, false);
                slSound_ = s;
            }
            // A muted coin still restarts the caption, but slSound_ stays 0 and no side is given a
            // sound.
            resetCounter();
        }
    }

    updateCredit();

    ++slCounter_;
    bNobody_playing_ = !gameplaying(0) && !gameplaying(1);

    // The three start true and are knocked down by the first side that fails, so both sides have
    // to be visited before they can be used.
    bAll_in_play_ = bBoth_enough_ = bBoth_blocked_ = true;
    const vs* v = sides();
    for (long i = 0; i < 2; ++i) {
        const long other = 1 - i;
        // A side in its continue still counts as in play until the continue sequence is really
        // running (0).
        bIn_play_[i] = (gameplaying(i) && !inContinue(i)) || (inContinue(i) && slContinue_seq_ != 0);
        if (!bIn_play_[i]) bAll_in_play_ = false;

        // Game type 2 needs both sides paid from the one pool, so at a continue cost of 1 a single
        // credit is not enough.
        if (gameType() == 2 && slMode_ == 1)
            bEnough_[i] = aSide_[0].credit >= 2u * ucContinue_cost_;
        else
            bEnough_[i] = status(i, inContinue(i) ? kGAME_CONTINUE : kGAME_START) == 2;
        if (!bEnough_[i]) bBoth_enough_ = false;

        // Waiting for the opponent does not apply to game type 2; an interlude or the game-over
        // sequence blocks both sides in any type.
        const bool masterStopped = v != nullptr && v->isVs_stop() && v->isThere_game_master() &&
                                   i != v->getGame_master() && gameType() != 2;
        bBlocked_[i] = masterStopped || (inContinue(other) && gameType() != 2) ||
                       (g_pTennis != nullptr && g_pTennis->bInterlude_) || slGameover_seq_ == 0;
        if (!bBlocked_[i]) bBoth_blocked_ = false;
    }

    // The counter has to pass 120, so a caption stands for 121 updates: the 121st sets it back to
    // 0 and moves the phases on.
    if (slCounter_ > kCAPTION_FRAMES) {
        slCounter_ = 0;
        advancePhases();
    }
}

// Steps the captions and skips those with nothing to tell. The cost, for example, is left out when
// both costs are 1 or the credits suffice.
void credit::advancePhases() {
    const bool costsOne = ucStart_cost_ == 1 && ucContinue_cost_ == 1;
    for (long i = 0; i < 2; ++i) {
        long& phase = aslPhase_[i];
        if (slMode_ == 1) {
            const long phases = bNobody_playing_ ? 3 : 2;
            const long last = phases - 1;
            // The modulo also repairs a phase 2 left from the three-phase cycle when someone
            // starts playing: (2 + 1) % 2 is 1.
            phase = (phase + 1) % phases;
            if (phase == last && (costsOne || bBoth_enough_ || bFreeplay_ || bBoth_blocked_)) phase = 0;
            continue;
        }
        phase = (phase + 1) % 3;
        // The tests run in this order so one step can pass over several phases: a side in play
        // goes from 0 to 1, on to 2 and back to 0, and so stays on its count.
        if (phase == 1 && bIn_play_[i]) phase = 2;
        if (phase == 1 && gameType() == 2 && slContinue_seq_ == 0 && !bIn_play_[i] && getContinue_ok(i, true) == -2)
            phase = 2;
        if (phase == 2 && (costsOne || bIn_play_[i] || bEnough_[i] || bFreeplay_ || bBlocked_[i])) phase = 0;
    }
    // Keeps the idle sides in step. If side 0 has enough credit and returns to 0 while side 1 has
    // reached the cost, side 1 is brought back as well.
    if (slMode_ == 2 && !bIn_play_[0] && !bIn_play_[1] && aslPhase_[0] == 0 && slContinue_seq_ != 0)
        aslPhase_[1] = 0;
}

void credit::draw() {
    vk_card_info* info = caption();
    if (info == nullptr || topMode(0)) return;
    if (tennis::getCountry() == 2 && g_pTennis != nullptr) {
        if (const auto* adv = dynamic_cast<const usrAdvLoop*>(g_pTennis->pLoop_[1])) {
            for (long mode : {3L, 4L, 6L, 8L, 10L})
                if (adv->checkMode(mode)) return;
        }
    }

    bool showCount[2] = {}, showPrompt[2] = {}, showCost[2] = {};
    for (long i = 0; i < 2; ++i) {
        const long phase = aslPhase_[i];
        if (slMode_ == 1 && bNobody_playing_) {
            showCount[i] = phase == 0;
            showPrompt[i] = phase == 1;
            showCost[i] = phase == 2;
        } else if (slMode_ == 1) {
            showCount[i] = true;
            showPrompt[i] = phase == 0 && !bIn_play_[i];
            showCost[i] = phase == 1 && !bIn_play_[i];
        } else {
            if (phase == 1) {
                showCount[i] = bIn_play_[i];
                showPrompt[i] = !bIn_play_[i];
            } else if (phase == 2) {
                showCost[i] = true;
            } else {
                showCount[i] = true;
                // Free play never stays in the cost phase, so the prompt has to show beside the
                // count in phase 0.
                if (bFreeplay_ && !bIn_play_[i]) showPrompt[i] = true;
            }
            if (bFreeplay_) showCount[i] = true;
        }
    }

    bool sideWritten = false;
    auto writeSide = [&](long i, const char* text) {
        info->setText(static_cast<int>(1 + i), "%s", text);
        sideWritten = true;
    };
    char line[vk_card_info::kTEXT_SIZE];

    // The credit count.
    if (bFreeplay_) {
        if (showCount[0]) info->setText(kSHARED, "%s", "FREEPLAY");
    } else if (slMode_ == 2) {
        for (long i = 0; i < 2; ++i) {
            if (!showCount[i]) continue;
            const char* count = amCreditGetCreditString(static_cast<uint32_t>(i));
            std::snprintf(line, sizeof line, "%s %s", "CREDIT(S)", count != nullptr ? count : "");
            writeSide(i, line);
        }
    } else if (showCount[0]) {
        const char* count = amCreditGetCreditString(0);
        info->setText(kSHARED, "%s %s", "CREDIT(S)", count != nullptr ? count : "");
    }
    // Blanked before the prompts are placed, so that a side without one does not keep its old
    // text.
    if (bFreeplay_ || slMode_ == 1) {
        info->setText(1, "%s", "");
        info->setText(2, "%s", "");
    }

    // Mode 1 with nobody playing has one line: side 0's, in the shared
    // variant.
    const bool sharedLine = slMode_ == 1 && bNobody_playing_;
    auto place = [&](long i, const char* text) {
        if (sharedLine) info->setText(kSHARED, "%s", text);
        else writeSide(i, text);
    };

    for (long i = 0; i < 2; ++i) {
        if (!showPrompt[i] || (sharedLine && i != 0)) continue;
        if (bBlocked_[i]) {
            writeSide(i, "PLEASE WAIT");
            continue;
        }
        if (bFreeplay_) {
            place(i, "PRESS START BUTTON");
            continue;
        }
        const uint8_t kind = inContinue(i) ? kGAME_CONTINUE : kGAME_START;
        const char* text = nullptr;
        if (gameType() == 2 && slMode_ == 1) {
            const int32_t s = status(0, kind);
            // Status 2 means one continue is covered, but two are needed here: with one credit at
            // cost 1, bEnough_ is false and more coins are asked for.
            text = s == 0 ? "INSERT COIN(S)" : (s != 1 && bEnough_[i]) ? "PRESS START BUTTON" : "INSERT MORE COIN(S)";
        } else {
            switch (status(i, kind)) {
            case 0: text = "INSERT COIN(S)"; break;
            case 1: text = "INSERT MORE COIN(S)"; break;
            case 2: text = "PRESS START BUTTON"; break;
            default: break;
            }
        }
        if (text != nullptr) place(i, text);
    }

    for (long i = 0; i < 2; ++i) {
        if (!showCost[i] || (sharedLine && i != 0)) continue;
        if (bBlocked_[i]) {
            writeSide(i, "PLEASE WAIT");
            continue;
        }
        if (bFreeplay_) continue;
        const bool cont = slContinue_seq_ == 0;
        const int cost = cont ? ucContinue_cost_ : ucStart_cost_;
        const char* what = cont ? "CREDIT(S) TO CONTINUE" : "CREDIT(S) TO START";
        std::snprintf(line, sizeof line, "%d %s", cost, what);
        place(i, line);
    }

    if (slMode_ == 1 && !bFreeplay_ && !sideWritten) {
        info->setText(1, "%s", "");
        info->setText(2, "%s", "");
    }
}
