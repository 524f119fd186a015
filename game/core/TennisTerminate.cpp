// The error screen, the orderly shutdown and the deletion of every game
// object.
#include "game/ai/AiLearn.h"
#include "game/ball/BallLoad.h"
#include "game/cloth/ClothManager.h"
#include "game/core/Fade.h"
#include "game/core/Impact.h"
#include "game/core/Movie.h"
#include "game/core/MtrLoop.h"
#include "game/core/Credit.h"
#include "game/core/VkCardInfo.h"
#include "game/core/Vs.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/court/Audience2DLoad.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialLoad.h"
#include "game/court/CourtOfficialManager.h"
#include "game/player/MotionLoad.h"
#include "game/player/PlayerLoad.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/data/CardGame.h"
#include "game/data/CardPlayers.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/effect/SceneAnimUtil.h"
#include "game/effect/VkUtil.h"
#include "game/lang/LanguageLoad.h"
#include "game/hud/GameInfo.h"
#include "game/hud/Hud.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/model/ModelLoad.h"
#include "game/player/MotScript.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/DebugPrim.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/screen/menu/ErrorStrCheckLoad.h"
#include "game/sound/Sound.h"
#include "sceneframe/Fix.h"
#include "sceneframe/VkManager.h"
#include "src/scene/Camera.h"
#include "src/scene/Font.h"
#include "src/scene/SceneManager.h"
#include "src/system/ArcadeManager.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/System.h"

namespace {

// Takes the game out of normal play, either to the error screen or to its end, and then frees what
// the root owns. setError and setPreTerminate silence and blank the game and raise a flag; from
// then on procMain runs errorSeq or preTerminateTennis each frame in place of update, and shutdown
// wins when both flags are set. Once preTerminateTennis has returned true, terminate can delete
// the objects in an order that respects who still uses whom. release also nulls the pointer, so
// the null checks elsewhere see the object as gone.
template <class T>
void release(T*& p) {
    delete p;
    p = nullptr;
}

}  // namespace

// Leaves slError_ alone, so the code has to be stored beforehand, as setError does.
void tennis::setError_seq() {
    setSM_clearMode(0, 0, 0);
    if (pGameEfx_ != nullptr) pGameEfx_->clearEfx();
    if (pFade_ != nullptr) pFade_->stopFade();
    // A load under way is abandoned.
    if (pGameLoad_ != nullptr) pGameLoad_->finish();
    // From here on procMain skips update, and draw leaves out the VkManager's drawing.
    bError_ = true;
}

void tennis::setError(long code) {
    slError_ = code;
    if (pSound_ != nullptr) pSound_->stopSoundAll();
    setError_seq();
}

void tennis::errorSeq() {
    procCamera();
    const char* first = nullptr;
    const char* second = nullptr;
    if (slError_ == kERROR_NO_JVS) {
        first = "Error 11";
        second = "JVS I/O board is not connected to main board.";
    } else if (slError_ == kERROR_JVS_SPEC) {
        first = "Error 12";
        second = "JVS I/O board does not fulfill the game spec.";
    }
    // A code other than the two above leaves both texts null: the error screen then runs without a
    // message.
    if (first != nullptr) {
        KScene::Fix::put(15, 15, 7, "%s", first);
        KScene::Fix::put(15, 16, 7, "%s", second);
    }
    // update normally ends the frame with this request. It does not run on the error screen, so
    // the request is sent here to keep the exchange going with the executeAck at the start of
    // procMain.
    _sInterfaceJvs::executeReq();
}

// May run on several frames in a row: procMain holds back only the switches and the quit flag once
// shutdown has begun, not a request from the card manager. Each call restarts the frame count.
void tennis::setPreTerminate() {
    setSM_clearMode(0, 0, 0);
    if (pSound_ != nullptr) pSound_->stopSoundAll();
    if (pGameEfx_ != nullptr) pGameEfx_->clearEfx();
    if (pFade_ != nullptr) pFade_->stopFade();
    // Only an operator switch triggered in this same frame sets the status; a shutdown by the quit
    // flag or a card request leaves it as it was.
    if (switchTriggered()) _sSystem::slTerminateStatus = 9;
    bPreTerminate_ = true;
    slPreTerminateCount_ = 0;
}

bool tennis::preTerminateTennis() {
    ++slPreTerminateCount_;
    // True ends the wait. It lasts until the card manager reports its JVS work finished, which
    // procMain keeps driving in the meantime; with no card manager there is nothing to wait for.
    if (pCardManager_ == nullptr || pCardManager_->isJVSFinish()) return true;
    procCamera();
    // Bit 2 of the count makes the text blink: shown on counts 1 to 3, hidden on 4 to 7, shown
    // again on 8 to 11.
    if (!(slPreTerminateCount_ & 4)) KScene::Fix::put(25, 5, 7, "PLEASE WAIT...");
    _sInterfaceJvs::executeReq();
    return false;
}

// Copes with a partly built root, such as a headless one: members may be null, and those that need
// a call before their deletion are tested first.
void tennis::terminate() {
    debug_prim::finish();

    release(pCredit_);
    if (pPadManager_ != nullptr) pPadManager_->finish();
    release(pPadManager_);
    // Nothing reads the pads once they are gone.
    if (pCardManager_ != nullptr) pCardManager_->setPads(nullptr);
    vk_util::pads_ = nullptr;
    vk_util::sides_ = nullptr;
    if (pPad_ != nullptr) {
        for (int i = 0; i < kPads; ++i) delete pPad_[i];
        delete[] pPad_;
        pPad_ = nullptr;
    }

    // Top loops from the last to the first; each takes its children along.
    for (int i = 5; i >= 0; --i) release(pLoop_[i]);
    release(pLoopManager_);

    // Finished here but deleted much further down, so the object still exists while the loaders,
    // sound and effects are released.
    if (pCardManager_ != nullptr) pCardManager_->finish();

    release(pErrorStrCheckLoad_);
    if (pVkCardInfo_ != nullptr) pVkCardInfo_->finish();
    release(pVkCardInfo_);
    // The officials go before the models they wear.
    if (pOfficialManager_ != nullptr) pOfficialManager_->finish();
    release(pOfficialLoad_);
    release(pSoundLoad_);
    release(pClothLoad_);
    release(pAudienceLoad_);
    release(pMotionLoad_);
    release(pPlayerLoad_);
    release(pBallLoad_);
    release(pFieldLoad_);
    release(pGameLoad_);
    release(pLanguageLoad_);
    release(pMotScript_);
    release(pBackup_);
    release(pFade_);
    release(pOfficialManager_);
    release(pVs_);
    release(pReplay_);
    release(pMovie_);
    release(pSound_);
    release(pClothManager_);
    release(pAudience_);
    release(pGameInfo_);
    release(pGameEfx_);

    // Walks the addresses of the members, not their values, so that release nulls the members
    // themselves and not a loop copy.
    for (_sFontManager** m : {&pFontManagerA_, &pFontManagerB_, &pFontManagerC_}) {
        if (*m == nullptr) continue;
        (*m)->terminate();
        release(*m);
    }

    release(pHud_);
    release(pCardManager_);
    release(pCardPlayers_);
    release(pCardGame_);
    release(pLanguageReplaceManager_);
    for (card*& c : pCard_) release(c);
    // The player manager, field and match still exist here, so the balls' world can reach them.
    // Sound, effects, replay and HUD are already null, and calls to them are dropped.
    releaseBalls();
    release(pPlayerManager_);
    release(pField_);
    release(pGame_);
    release(pChMatch_);
    release(pMatch_);
    if (pPlayer_ != nullptr) {
        // The players and the array of pointers are separate allocations, so each needs its own
        // delete; an empty slot is harmless.
        for (int i = 0; i < kPlayers; ++i) delete pPlayer_[i];
        delete[] pPlayer_;
        pPlayer_ = nullptr;
        // Here rather than in a player's destructor: the replay's value
        // copies of players come and go while the map is in use.
        player::removeSwingMap();
    }
    release(pAiLearn_);

    // The file loader is the framework's.
    pLoader_ = nullptr;
    modelLoadMng::terminate();

    SceneAnimUtil::director_ = nullptr;
    release(pCamera_);
    release(pCameraB_);
    release(pCameraA_);

    if (pSceneManager_ != nullptr) {
        // All the managers are taken out of the VkManager before the first is deleted, so it holds
        // none that is already freed. Both loops start at 1 because slot 0 is never filled.
        if (pVkManager_ != nullptr)
            for (int n = 1; n < kSceneManagers; ++n) pVkManager_->removeSceneManager(n);
        for (int n = 1; n < kSceneManagers; ++n) {
            pSceneManager_[n]->terminate();
            delete pSceneManager_[n];
        }
        delete[] pSceneManager_;
        pSceneManager_ = nullptr;
    }
    // Only the pointer is dropped, with no delete, and not before the loop above has used it.
    pVkManager_ = nullptr;

    _sInterfaceJvs::terminate();
    arcade::_sArcadeManager::terminate();
    // Every orderly end hands over to the service menu through the marker.
    arcade::_sArcadeManager::prepareJumpToTestMode();
}
