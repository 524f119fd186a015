/*
 * Plays the demo match and the ranking board on top of the arcade match screens. The shared base
 * builds a manager of its own with its own children, runs it each frame and then decides whether a
 * start, a coin or the elapsed time ends the scene; the derived scenes add their part through
 * initScene(), step() and finishScene(). The ranking scene lays a board effect over the match:
 * draw() compares slCounter_ with a table of steps and shows or takes out pages of rows read from
 * the backup.
 */
#include "game/screen/attract/AdvMatchLoops.h"

#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/data/Backup.h"
#include "game/effect/VkUtil.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/arcade/AcPointLoops.h"
#include "game/screen/arcade/AcStartLoops.h"
#include "game/screen/arcade/PendingAcLoops.h"
#include "game/screen/attract/AdvShared.h"
#include "sceneframe/VkManager.h"

namespace {

using adv::hide;

// These two are child ids of the attract parent, equal to usrAdvLoop::kVORNLOGO and
// usrAdvLoop::kTITLE. They are passed to setChild, so they must follow any renumbering there.
constexpr long kMAKER_LOGO = 0;
constexpr long kTITLE = 2;

// The ids are modes of the scene's own manager, not of the attract parent: 2 is the start screen
// here and the title there.
mtrLoop* createChild(long id) {
    switch (id) {
        case 0: return new usrAcGameinitLoop();
        case 1: return new usrAcEntranceLoop();
        case 2: return new usrAcStartLoop();
        case 3: return new usrAcGameLoop();
        case 4: return new usrAcJudgeLoop();
        case 5: return new usrAcPassLoop();
        case 6: return new usrAcReplayLoop();
        case 7: return new usrAcWinloseLoop();
        default: return nullptr;
    }
}

}  // namespace

// ---- both scenes ----

void usrAdvMatchSceneLoop::init() {
    // Entered again without leaving: the old children go first.
    if (pManager_ != nullptr) finish();
    pManager_ = new mtrLoopManager();
    pChildren_ = new mtrLoop*[kCHILDREN];
    for (long id = 0; id < kCHILDREN; ++id) {
        pChildren_[id] = createChild(id);
        pManager_->set(pChildren_[id], id, nullptr);
    }
    pManager_->setMode(0);
    const usrAdvLoop* a = usrAdvLoop::root();
    if (a != nullptr && a->isShowBossLv() && a->getBossLv() != nullptr) a->getBossLv()->play();
    slCounter_ = 0;
    // Called last, so the derived scene finds the children in place and the counter at 0.
    initScene();
}

void usrAdvMatchSceneLoop::exec() {
    // The match runs before the exits are tested, so it still advances in the frame that asks to
    // leave.
    if (pManager_ != nullptr) pManager_->exec();
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    bool leaving = true;
    if (adv::startRequested())
        adv::startGame(false);
    else if (adv::coin())
        usrAdvLoop::setChild(kTITLE);
    else if (slCounter_ >= length())
        usrAdvLoop::setChild(kMAKER_LOGO);
    else
        leaving = false;
    if (leaving && resetsFrames()) {
        tennis::resetFramerate_mode();
        if (t->pFade_ != nullptr) t->pFade_->stopCapture_screen();
    }
    // The scene's step sees the counter before it grows, so its first call works with 0.
    step();
    ++slCounter_;
}

void usrAdvMatchSceneLoop::finish() {
    // A screen never entered holds no match.
    if (pManager_ == nullptr) return;
    // The match is ended while the child screens still exist.
    adv::endMatch();
    for (long id = 0; id < kCHILDREN; ++id) delete pChildren_[id];
    delete[] pChildren_;
    pChildren_ = nullptr;
    delete pManager_;
    pManager_ = nullptr;
    const usrAdvLoop* a = usrAdvLoop::root();
    // The caption belongs to the attract parent, so it is only hidden here and can play again in
    // the next match scene.
    if (a != nullptr && a->isShowBossLv()) hide(a->getBossLv());
    finishScene();
}

// ---- demo match ----

void usrAdvDemoplayLoop::finishScene() {
    const vk_card_info* info = g_pTennis != nullptr ? g_pTennis->pVkCardInfo_ : nullptr;
    if (info != nullptr) hide(info->getHandle(vk_card_info::kWIPE));
}

// ---- ranking board ----

void usrAdvRankingLoop::initScene() {
    const usrAdvLoop* a = usrAdvLoop::root();
    // Copied once, so the board stays singles or doubles for the whole showing. The value also
    // selects the variant of the board effect.
    ucDoubles_ = a != nullptr && a->slRanking_doubles_ == 1 ? 1 : 0;
    KScene::VkManager* effects = KScene::VkManager::instance_.load();
    vk_util::createResource(kBOARD, &pBoardResource_);
    pBoard_ = effects != nullptr && pBoardResource_ != nullptr ? effects->createHandle(pBoardResource_, ucDoubles_) : nullptr;
    text_.setup(kROW, pBoard_);
    for (auto& name : acName_) name[0] = '\0';
}

void usrAdvRankingLoop::finishScene() {
    vk_util::destroyVelkoraData(1, &pBoard_, &pBoardResource_);
    text_.release();
}

void usrAdvRankingLoop::draw() {
    for (const Step& s : l_aStep) {
        // The frame must match exactly, so a step whose counter value is skipped would not happen
        // at all.
        if (s.frame != slCounter_) continue;
        // The first and the last step are known by their position in the table, so its order
        // matters. The last one also needs place 0 to reach the branch that closes the board.
        if (&s == &l_aStep[0]) {
            if (pBoard_ != nullptr) {
                pBoard_->play();
                for (int b : {30, 31, 40, 41}) pBoard_->finishBranch(b);
            }
            showPage(s.place, s.page, true);
        } else if (s.place == 0) {
            takeRowsOut();
            if (&s == &l_aStep[kSTEPS - 1] && pBoard_ != nullptr) pBoard_->setCurrentMomentumId(10, -1, 1);
        } else {
            showPage(s.place, s.page, false);
        }
    }
}

// Fills the rows from `place` on. Places count from 1 and backup entries from 0, so place 1 starts
// at entry 0. Row k uses branch k + 1 and plate k + 11.
void usrAdvRankingLoop::showPage(long place, long page, bool first) {
    const backup* b = g_pTennis != nullptr ? g_pTennis->pBackup_ : nullptr;
    KScene::VkHandle* h = pBoard_;
    auto restart = [h](int branch) {
        if (h == nullptr) return;
        h->finishBranch(branch);
        h->startBranch(branch);
    };
    for (long k = 0; k < kROWS; ++k) {
        const auto entry = static_cast<uint32_t>(place + k - 1);
        const int row = static_cast<int>(k + 1);
        const int plate = static_cast<int>(k + 11);
        uint32_t score = 0;
        if (ucDoubles_ == 0) {
            uint8_t character = 0;
            char* name = acName_[k];
            name[0] = '\0';
            if (b != nullptr) score = b->getTournament_singles(entry, &character, name);
            // The name was emptied before the read and is terminated after it, so the text is
            // valid with no backup and when the buffer was filled to its end.
            name[kNAME_SIZE - 1] = '\0';
            text_.setText(static_cast<unsigned long>(k), name);
            // The first page follows directly on play(), so only later pages start their branches
            // over.
            if (!first) restart(row);
            if (h != nullptr) {
                h->changeCurrentModel(row, 0, character);
                h->changeCurrentModel(row, 1, static_cast<int>(page));
                // Singles do not restart the plate, so this takes back the 1 that takeRowsOut()
                // set on it.
                h->setCurrentMomentumId(plate, -1, 0);
            }
        } else {
            uint8_t character[2] = {};
            char* names[2] = {acName_[2 * k], acName_[2 * k + 1]};
            names[0][0] = names[1][0] = '\0';
            if (b != nullptr) score = b->getTournament_doubles(entry, &character[0], &character[1], names[0], names[1]);
            for (long n = 0; n < 2; ++n) {
                names[n][kNAME_SIZE - 1] = '\0';
                // Row k uses name slots 2k and 2k + 1, so row 1 has 2 and 3. Scores begin at slot
                // 10, which leaves room for the names of five rows at most.
                text_.setText(static_cast<unsigned long>(2 * k + n), names[n]);
            }
            if (!first) {
                restart(row);
                restart(plate);
            }
            if (h != nullptr) {
                h->changeCurrentModel(row, 1, static_cast<int>(page));
                h->changeCurrentModel(plate, 0, character[0]);
                h->changeCurrentModel(plate, 1, character[1]);
                h->setCurrentMomentumId(plate, -1, 0);
            }
        }
        if (_sFontDef::Variant* v = text_.at(static_cast<unsigned long>(10 + k))) {
            // The type has to agree with the member of value that is written next.
            v->type = _sFontDef::kTYPE_UNSIGNED_INTEGER;
            v->value.u = score;
        }
    }
}

void usrAdvRankingLoop::takeRowsOut() {
    if (pBoard_ == nullptr) return;
    // Singles take out the plates from 11 on, doubles the rows from 1 on; showPage() restarts
    // those rows for the next page.
    const int first = ucDoubles_ == 0 ? 11 : 1;
    for (int k = 0; k < kROWS; ++k) pBoard_->setCurrentMomentumId(first + k, -1, 1);
}
