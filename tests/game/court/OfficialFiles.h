// Written officials for the tests on the root: models whose skeletons carry
// the nodes the officials look up (one skeleton per name, a marker bone
// naming it), and the start-up and per-match loading of the motion sets
// and models, stepped with the database frames until done.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Tennis.h"
#include "game/court/CourtOfficialLoad.h"
#include "game/court/Field.h"
#include "game/court/OfficialTables.h"
#include "tests/sceneframe/DatabaseFrames.h"
#include "tests/support/RootInFolder.h"
#include "tests/support/Wait.h"
#include "tools/writers/MotionFileBuilder.h"
#include "tools/writers/SceneFixture.h"
#include "tools/writers/SkeletonFixture.h"

namespace officialfiles {

inline void put(const std::string& path, const motionfile::Bytes& bytes) { testsupport::putFile(path, bytes); }

// The nodes the officials look up, the neck 10 up, the hand forward of it.
inline skeletonfixture::Skeleton officialSkeleton(const std::string& name, bool ballBone) {
    skeletonfixture::Skeleton s;
    s.name = name;
    s.bones = {{"bobobone", -1, -1, -1, skeletonfixture::move(0, 0, 0)},
               {"Spine1", 0, -1, -1, skeletonfixture::move(0, 5, 0)},
               {"Neck", 1, -1, -1, skeletonfixture::move(0, 5, 0)},
               {"Hand_R", 1, -1, -1, skeletonfixture::move(3, 0, 0)},
               {"mark_" + name, 0, -1, -1, skeletonfixture::move(0, 0, 0)}};
    if (ballBone) s.bones.push_back({"ball_BB", 0, -1, -1, skeletonfixture::move(0, 0, 0)});
    return s;
}

inline motionfile::Bytes model(const std::vector<std::string>& names, bool ballBone) {
    skeletonfixture::Scene scene;
    scene.name = "officials";
    for (const std::string& n : names) scene.skeletons.push_back(officialSkeleton(n, ballBone));
    _sSerial::_sSceneDatabase* db = skeletonfixture::build(scene);
    if (db == nullptr) return {};
    motionfile::Bytes out = scenefixture::writeScene(db, "qfo", "officials");
    db->unlink();
    return out;
}

// The umpires' and the ball persons' models of a stage.
inline void putModels(long stage) {
    put(umpire::l_astrModelFile[stage], model({"U_UP_MPLoff", "U_UP_M", "U_UP_N", "U_UP_LPLoff", "U_UP_L"}, false));
    put(ballperson::l_astrModelFile[stage], model({"U_BP_A", "U_BP_APLoff"}, true));
}

inline courtOfficialLoad& load() { return *g_pTennis->pOfficialLoad_; }

// Start-up calls until done; the number of calls.
inline int loadMotions() {
    load().initLoadMotion();
    int calls = 0;
    bool done = false;
    const bool ok = testsupport::waitUntil([&] {
        scenetest::databaseFrame();
        const long before = load().getStep();
        ++calls;
        done = load().execLoadMotion();
        // The call that finishes the ball persons' set still says no.
        if (before == 1 && load().getStep() == 2) {
            EXPECT_FALSE(done);
        }
        return done;
    });
    EXPECT_TRUE(ok);
    return calls;
}

inline bool loadModels(long stage) {
    g_pTennis->pField_->stage = static_cast<int>(stage);
    load().init();
    return testsupport::waitUntil([&] {
        scenetest::databaseFrame();
        return load().exec();
    });
}

}  // namespace officialfiles
