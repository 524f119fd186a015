// The attract scenes on the headless root's match: the root's attract
// parent made with the real load and scene screens under their ids 4 to 11
// and screens that log (FakeScreen) under the others (its child factory);
// the cue sheets loaded so that the kit records the cues played.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/court/FieldLoad.h"
#include "game/effect/VkUtil.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/attract/AdvLoadLoops.h"
#include "game/screen/attract/AdvMatchLoops.h"
#include "game/screen/attract/AdvSceneLoops.h"
#include "game/sound/Sound.h"
#include "tests/game/screen/arcade/ArcadeFixture.h"
#include "tests/game/sound/SoundFixture.h"

namespace attracttest {

using Demo = usrAdvDemoplayLoop;
using Ranking = usrAdvRankingLoop;

class Attract : public arcadetest::ArcadeTest, public soundtest::CueLog {
protected:
    static constexpr long kCHILDREN = usrAdvLoop::kCHILDREN;

    void SetUp() override {
        wide_ = tennis::bWide_;
        country_ = tennis::slCountry_;
        ArcadeTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(loadSheets(g_pTennis->pSound_));
        savedFactory_ = usrAdvLoop::childFactory_;
        log() = &log_;
        usrAdvLoop::childFactory_ = make;
        setMode(1);
        ASSERT_EQ(1, top());
        adv_ = usrAdvLoop::root();
        ASSERT_NE(nullptr, adv_);
        ASSERT_NE(nullptr, adv_->getManager());
    }
    void TearDown() override {
        // The headless root's own factory back before it stops.
        usrAdvLoop::childFactory_ = savedFactory_;
        log() = nullptr;
        tennis::bWide_ = wide_;
        tennis::slCountry_ = country_;
        ArcadeTest::TearDown();
    }
    static testsupport::ScreenLog*& log() {
        static testsupport::ScreenLog* p = nullptr;
        return p;
    }
    static mtrLoop* make(long id) {
        switch (id) {
            case 4: return new usrAdvDemoplayLoadLoop();
            case 5: return new Demo();
            case 6: return new usrAdvHowtoplayLoadLoop();
            case 7: return new usrAdvHowtoplayLoop();
            case 8: return new usrAdvRankingLoadLoop();
            case 9: return new Ranking();
            case 10: return new usrAdvPlayerintroLoadLoop();
            case 11: return new usrAdvPlayerintroLoop();
            default: return new testsupport::FakeScreen(id, log());
        }
    }
    template <class T>
    T& child(long id) {
        return *dynamic_cast<T*>(adv_->getChild(id));
    }
    mtrLoopManager& manager() { return *adv_->getManager(); }
    // The attract child running now; -1 none.
    long active() const {
        const mtrLoopManager* m = adv_->getManager();
        return m != nullptr && m->active() != nullptr ? m->active()->getMode() : -1;
    }
    // The title credit's refresh destroys the title's handles: one is put
    // there to see it go.
    void markTitle() {
        vk_util::destroy(adv_->pLogo_[usrAdvLoop::kLOGO_TITLE]);
        adv_->pLogo_[usrAdvLoop::kLOGO_TITLE] = vk_util::entry(126);
        ASSERT_NE(nullptr, adv_->pLogo_[usrAdvLoop::kLOGO_TITLE]);
    }
    bool titleRefreshed() const { return adv_->pLogo_[usrAdvLoop::kLOGO_TITLE] == nullptr; }
    // Enters the attract child (its init and first exec run); the scene
    // value of the parent is the child's.
    void enterChild(long id) {
        static constexpr long kScene[kCHILDREN] = {1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 0};
        adv_->slAdvdemo_ = kScene[id];
        manager().setMode(id);
        frames(1);
        ASSERT_EQ(id, active());
    }
    // The stage counts as loaded: the match's load then ends with the
    // players' and the crowd's, which need no files here.
    static void stageLoaded() { g_pTennis->pFieldLoad_->bDone_ = true; }
    // Frames while the child runs (at most limit); the frames run.
    int whileIn(long id, int limit) {
        int n = 0;
        while (active() == id && n < limit) {
            frames(1);
            ++n;
        }
        return n;
    }
    // The cues of one sheet played since the mark.
    std::vector<int32_t> cuesOf(int32_t sheet) const {
        std::vector<int32_t> out;
        for (const auto& c : plays())
            if (c.sheet == sheet) out.push_back(c.cue);
        return out;
    }
    // The calls of a music stream of the root's sound.
    static std::vector<std::string> streamCalls(int stream) {
        emu::kit::StreamPlayer p;
        if (!emu::kit::streamPlayer(g_pTennis->pSound_->bgmHandle[stream], p)) return {};
        return p.calls;
    }
    static std::string loaded(long track) { return std::string("StartFname(") + g_strBgm_name[track] + ")"; }

    usrAdvLoop* adv_ = nullptr;
    usrAdvLoop::ChildFactory savedFactory_ = nullptr;
    bool wide_ = false;
    long country_ = 0;
    testsupport::ScreenLog log_;
};

}  // namespace attracttest
