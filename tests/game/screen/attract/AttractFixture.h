// The attract scenes on the headless root's match: an attract manager of
// the test's own in the attract stand-in, with the real load and scene
// screens under their ids 4 to 11 and screens that log (FakeScreen) under
// the others; the scene screens of the demo match and the ranking board
// point the stand-in at their match manager while they run; the cue sheets
// loaded so that the kit records the cues played.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/court/FieldLoad.h"
#include "game/screen/PendingScreens.h"
#include "game/screen/attract/AdvLoadLoops.h"
#include "game/screen/attract/AdvMatchLoops.h"
#include "game/screen/attract/AdvSceneLoops.h"
#include "game/sound/Sound.h"
#include "tests/game/screen/arcade/ArcadeFixture.h"
#include "tests/game/sound/SoundFixture.h"

namespace attracttest {

inline usrAdvLoop* stand_in() { return g_pTennis != nullptr ? static_cast<usrAdvLoop*>(g_pTennis->pLoop_[1]) : nullptr; }

// The scene screen with the stand-in's scene manager pointing at its own
// while it runs, as the attract parent answers for its children 5 and 9.
template <class Scene, mtrLoopManager* usrAdvLoop::*kPointer>
class Pointed : public Scene {
public:
    ~Pointed() override { clear(); }
    void init() override {
        Scene::init();
        if (usrAdvLoop* a = stand_in()) a->*kPointer = Scene::getManager();
    }
    void finish() override {
        clear();
        Scene::finish();
    }

private:
    void clear() {
        if (usrAdvLoop* a = stand_in(); a != nullptr && a->*kPointer == Scene::getManager()) a->*kPointer = nullptr;
    }
};
using Demo = Pointed<usrAdvDemoplayLoop, &usrAdvLoop::pDemoManager_>;
using Ranking = Pointed<usrAdvRankingLoop, &usrAdvLoop::pRankingManager_>;

class Attract : public arcadetest::ArcadeTest, public soundtest::CueLog {
protected:
    static constexpr long kCHILDREN = usrAdvLoop::kCHILDREN;

    void SetUp() override {
        wide_ = tennis::bWide_;
        country_ = tennis::slCountry_;
        ArcadeTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(loadSheets(g_pTennis->pSound_));
        adv_ = stand_in();
        for (long id = 0; id < kCHILDREN; ++id) {
            children_[id] = make(id);
            manager_.set(children_[id], id, nullptr);
        }
        adv_->pManager_ = &manager_;
        adv_->pChildren_ = children_;
        setMode(1);
        ASSERT_EQ(1, top());
    }
    void TearDown() override {
        if (adv_ != nullptr) {
            adv_->pManager_ = nullptr;
            adv_->pChildren_ = nullptr;
        }
        for (mtrLoop*& c : children_) {
            delete c;
            c = nullptr;
        }
        tennis::bWide_ = wide_;
        tennis::slCountry_ = country_;
        ArcadeTest::TearDown();
    }
    mtrLoop* make(long id) {
        switch (id) {
            case 4: return new usrAdvDemoplayLoadLoop();
            case 5: return new Demo();
            case 6: return new usrAdvHowtoplayLoadLoop();
            case 7: return new usrAdvHowtoplayLoop();
            case 8: return new usrAdvRankingLoadLoop();
            case 9: return new Ranking();
            case 10: return new usrAdvPlayerintroLoadLoop();
            case 11: return new usrAdvPlayerintroLoop();
            default: return new testsupport::FakeScreen(id, &log_);
        }
    }
    template <class T>
    T& child(long id) {
        return *dynamic_cast<T*>(children_[id]);
    }
    // The attract child running now; -1 none.
    long active() const { return manager_.active() != nullptr ? manager_.active()->getMode() : -1; }
    // Enters the attract child (its init and first exec run); the scene
    // value of the parent is the child's.
    void enterChild(long id) {
        static constexpr long kScene[kCHILDREN] = {1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 0};
        adv_->slAdvdemo_ = kScene[id];
        manager_.setMode(id);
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
    bool wide_ = false;
    long country_ = 0;
    mtrLoopManager manager_;
    mtrLoop* children_[kCHILDREN] = {};
    testsupport::ScreenLog log_;
};

}  // namespace attracttest
