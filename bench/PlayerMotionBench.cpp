// A frame of four players' motion (root motion, the root bone's blend, the
// pose matrices, frame advance and blend bookkeeping) with two blended
// buffers each, beside the animation library's own work on the same four
// 31-bone skeletons: the scene objects' local matrices from the same blend
// rows and their trees. The difference is the players' own cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "anim/AnimDatabase.h"
#include "anim/Animation.h"
#include "game/player/Player.h"
#include "runtime/thread/ThreadPool.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tools/writers/MotionFileBuilder.h"

namespace {

constexpr int kPlayers = 4;
// Motion ids of the two clips: a run and a stand.
constexpr long kRUN = 3;
constexpr long kSTAND = 621;

struct Stage {
    Stage() {
        unsetenv("KIV_DIR");
        loadtest::startScene();
        _sSystem::pThreadPool = new quorin::ThreadPool();
        _sSystem::pThreadPool->initialize(1);
        KScene::Scene::initialize(nullptr);
        KScene::SceneDatabase::initializeManager();
        pass.initialize(7);
        file = motionfile::playerModel();
        db = KScene::SceneDatabase::create(file.data(), unsigned(file.size()), true, false);
        for (int i = 0; i < 10000 && db->database() == nullptr; ++i) {
            KScene::SceneDatabase::executeManager();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (db->database() == nullptr) return;
        run = animfixture::build(motionfile::run(60, {0.0f, 0.0f, 0.5f}));
        stand = animfixture::build(motionfile::stand(60));
        vrl::AnimDatabase::registAnimDatabase(run, vrl::AnimDatabase::searchEmptyID());
        vrl::AnimDatabase::registAnimDatabase(stand, vrl::AnimDatabase::searchEmptyID());
        for (int i = 0; i < kPlayers; ++i) {
            players.push_back(std::make_unique<player>());
            player& p = *players.back();
            p.pSceneObj.reset(new KScene::SceneObj(&pass, db, 0, false, player::kRESOURCES, -1, -1));
            p.pTree = p.pSceneObj->getTree(0);
            p.pRootNode = static_cast<_sSceneNode*>(p.pTree->getNodeByName(player::l_strWaistBone));
            for (long n = 0; n < player::kNEED_PARTS; ++n)
                p.apNode[n] = static_cast<_sSceneNode*>(p.pTree->getNodeByName(player::l_astrNeedParts[n]));
            p.apAnimation.reset(new vrl::Animation*[player::kANIMATIONS]{});
            p.apAnimation[kRUN] = p.pSceneObj->getAnimation(p.pSceneObj->addResource(run, kRUN + 1, true, false));
            p.apAnimation[kSTAND] =
                p.pSceneObj->getAnimation(p.pSceneObj->addResource(stand, kSTAND + 1, true, false));
            p.setMotion(kRUN, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
            p.setMotion(kSTAND, 0.01f, 1.0f, 0.0f, true, player::kKIND_PLAIN);
        }
    }
    bool ready() const { return players.size() == kPlayers; }
    // Both buffers stay in the blend.
    void holdBlend() {
        for (auto& p : players) p->animBuffer[1].fBlend = 0.5f;
    }
    _sSceneManager pass;
    scenefixture::Bytes file;
    KScene::SceneDatabase* db = nullptr;
    vrl::AnimDatabase* run = nullptr;
    vrl::AnimDatabase* stand = nullptr;
    std::vector<std::unique_ptr<player>> players;
};

// Kept for the whole run: the scene objects go with the framework.
Stage& stage() {
    static Stage* s = new Stage;
    return *s;
}

void BM_player_execMotion(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready()) {
        state.SkipWithError("the player model did not load");
        return;
    }
    for (auto _ : state) {
        for (auto& p : s.players) p->execMotion();
        s.holdBlend();
        benchmark::DoNotOptimize(s.players[0]->vPos);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlayers);
}
BENCHMARK(BM_player_execMotion);

// The library alone: the same two blend entries per skeleton, local
// matrices and trees.
void BM_SceneObject_twoBlends(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready()) {
        state.SkipWithError("the player model did not load");
        return;
    }
    float f = 0.0f;
    for (auto _ : state) {
        for (auto& p : s.players) {
            KScene::SceneObj& o = *p->pSceneObj;
            o.addAnimBlend(p->apAnimation[kRUN], 1.0f, f, 0);
            o.addAnimBlend(p->apAnimation[kSTAND], 0.5f, f, 0);
            o.updateLocalMatrix(-1.0f);
            o.updateTree();
        }
        f = f >= 58.0f ? 0.0f : f + 1.0f;
        benchmark::DoNotOptimize(s.players[0]->pTree);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlayers);
}
BENCHMARK(BM_SceneObject_twoBlends);

}  // namespace
