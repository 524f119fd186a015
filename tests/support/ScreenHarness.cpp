/*
 * Swaps a recording camera director into the running game, logs loop switches through a plain
 * function observer, and steps card cues until they rest. The switches sit in one list for the
 * whole process, emptied whenever a trace is made or destroyed, so only one trace should live at a
 * time.
 */
#include "tests/support/ScreenHarness.h"

#include <algorithm>

#include "game/core/Tennis.h"
#include "game/data/CardManager.h"
#include "game/effect/SceneAnimUtil.h"

namespace testsupport {

namespace {

std::vector<SwitchTrace::Switch> g_switches;

void record(long frame, const char* path, long from, long to) { g_switches.push_back({frame, path, from, to}); }

}  // namespace

CameraRecorder::CameraRecorder() {
    if (g_pTennis == nullptr) return;
    root_ = g_pTennis->pCamera_;
    // The mode carries over, so the game goes on in the mode it had.
    slMode = root_ != nullptr ? root_->slMode : 0;
    g_pTennis->pCamera_ = this;
    SceneAnimUtil::director_ = this;
}

CameraRecorder::~CameraRecorder() {
    // A director installed since then stays; putting root_ back would undo it.
    if (g_pTennis != nullptr && g_pTennis->pCamera_ == this) {
        g_pTennis->pCamera_ = root_;
        SceneAnimUtil::director_ = root_;
    }
}

void CameraRecorder::reset() {
    // Recorded before the base call, which may change these fields.
    resets.push_back({slMode, slMode_save, slSceneAnim_no});
    camera::reset();
}

long ScreenLog::count(const std::string& line) const {
    return static_cast<long>(std::count(lines.begin(), lines.end(), line));
}

SwitchTrace::SwitchTrace() {
    g_switches.clear();
    mtrLoopManager::setSwitchObserver(record);
}

SwitchTrace::~SwitchTrace() {
    mtrLoopManager::setSwitchObserver(nullptr);
    g_switches.clear();
}

const std::vector<SwitchTrace::Switch>& SwitchTrace::switches() const { return g_switches; }

std::vector<long> SwitchTrace::to(const std::string& path) const {
    std::vector<long> out;
    for (const Switch& s : g_switches)
        if (s.path == path) out.push_back(s.to);
    return out;
}

long SwitchTrace::lastTo(const std::string& path) const {
    const std::vector<long> ids = to(path);
    return ids.empty() ? -1 : ids.back();
}

void SwitchTrace::clear() { g_switches.clear(); }

bool finishCardCues(int limit) {
    cardManager* c = g_pTennis != nullptr ? g_pTennis->pCardManager_ : nullptr;
    if (c == nullptr) return true;
    for (int i = 0; i < limit; ++i) {
        if (c->automaticState(0) == 0 && c->automaticState(1) == 0) return true;
        c->exec_automatic_all_slot();
    }
    // The last allowed step may have ended the cues: with limit 1, one step runs and this check
    // decides.
    return c->automaticState(0) == 0 && c->automaticState(1) == 0;
}

}  // namespace testsupport
