// The packed motion files on files written here: fifty entries a frame once
// the data arrived, every entry sized from its own header, damaged entries
// reported by index and left null while the load finishes, the four files in
// turn and the per-game attach steps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "anim/AnimDatabase.h"
#include "anim/Animation.h"
#include "game/ball/Ball.h"
#include "game/match/Match.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/model/GearModel.h"
#include "game/model/ModelLoad.h"
#include "game/player/MotionLoad.h"
#include "game/player/MotScript.h"
#include "game/player/Player.h"
#include "game/player/PlayerLoad.h"
#include "tests/game/player/MotionFixture.h"
#include "tests/sceneframe/DatabaseFrames.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/Capture.h"
#include "tools/writers/MotionFileBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tests/game/player/PlayerFiles.h"

namespace {

using motiontest::MotionLoad;
using motiontest::MotionPlay;
using motiontest::MotionSetUp;
using motiontest::putPieces;

TEST_F(MotionLoad, ThePlayerFileTakesFourteenStepsOfFifty) {
    const motionfile::Bytes file = motionfile::pack(motionfile::playerSet(mt_player::kCOUNT));
    ASSERT_FALSE(file.empty());
    put(mt_player::l_strFileName, file);
    motionLoadCommon l;
    l.initLoadBin(mt_player::l_strFileName, mt_player::l_aMotionBinInfo, mt_player::kCOUNT);
    ASSERT_TRUE(arrive(l));
    testsupport::StdoutCapture out;
    int calls = 1;
    while (!l.execLoadBin()) ++calls;
    EXPECT_EQ("", out.stop());
    EXPECT_EQ(14, calls);
    EXPECT_TRUE(l.execLoadBin());
    for (long i = 0; i < mt_player::kCOUNT; ++i) {
        ASSERT_NE(nullptr, l.getAnimDB()[i]) << i;
        EXPECT_STREQ(("entry " + std::to_string(i)).c_str(), l.getAnimDB()[i]->getAnimationName());
    }
    l.releaseBin();
    EXPECT_EQ(nullptr, l.getAnimDB());
}

// Entry 3's body made unreadable, the last entry's length past the end of
// the file: both print their index and stay null; the load finishes.
TEST_F(MotionLoad, DamagedEntriesArePrintedAndStayNull) {
    const motionfile::Entries entries = motionfile::standSet(mt_ball::kCOUNT);
    motionfile::Bytes file;
    size_t third = 0, last = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i == 3) third = file.size();
        last = file.size();
        const motionfile::Bytes one = motionfile::entry(entries[i]);
        ASSERT_FALSE(one.empty());
        file.insert(file.end(), one.begin(), one.end());
    }
    // The body's first byte numbers a meta string; 0x7F is none.
    file[third + motionLoadCommon::kHEADER] = 0x7F;
    const uint32_t length = 0x7FFFFFF0;
    std::memcpy(&file[last + 8], &length, 4);
    put(mt_ball::l_strFileName, file);
    motionLoadCommon l;
    l.initLoadBin(mt_ball::l_strFileName, mt_ball::l_aMotionBinInfo, mt_ball::kCOUNT);
    ASSERT_TRUE(arrive(l));
    testsupport::StdoutCapture out;
    EXPECT_TRUE(l.execLoadBin());
    EXPECT_EQ("ANIMATION REGIST ERROR!! 3\nANIMATION REGIST ERROR!! 41\n", messages(out.stop()));
    for (long i = 0; i < mt_ball::kCOUNT; ++i) EXPECT_EQ(i == 3 || i == 41, l.getAnimDB()[i] == nullptr) << i;
}

// A header that does not read leaves every later entry unplaced; a missing
// file gives every entry's message.
TEST_F(MotionLoad, AnUnreadableHeaderLosesTheRestOfTheFile) {
    motionfile::Bytes file = motionfile::pack(motionfile::standSet(mt_trophy::kCOUNT));
    ASSERT_FALSE(file.empty());
    const size_t second = motionfile::entry(motionfile::standSet(1)[0]).size();
    file[second] = 'Q';
    put(mt_trophy::l_strFileName, file);
    motionLoadCommon l;
    l.initLoadBin(mt_trophy::l_strFileName, mt_trophy::l_aMotionBinInfo, mt_trophy::kCOUNT);
    ASSERT_TRUE(arrive(l));
    testsupport::StdoutCapture out;
    EXPECT_TRUE(l.execLoadBin());
    EXPECT_EQ("ANIMATION REGIST ERROR!! 1\nANIMATION REGIST ERROR!! 2\nANIMATION REGIST ERROR!! 3\n"
              "ANIMATION REGIST ERROR!! 4\n",
              messages(out.stop()));
    EXPECT_NE(nullptr, l.getAnimDB()[0]);

    motionLoadCommon missing;
    missing.initLoadBin("./resource/motion/none/anim.bin", mt_trophy::l_aMotionBinInfo, 2);
    ASSERT_TRUE(arrive(missing));
    testsupport::StdoutCapture out2;
    EXPECT_TRUE(missing.execLoadBin());
    EXPECT_EQ("ANIMATION REGIST ERROR!! 0\nANIMATION REGIST ERROR!! 1\n", messages(out2.stop()));
}

// The four files in turn: each start costs a frame; getAnimDB by kind; the
// per-game steps attach player and ball `index`.
TEST_F(MotionLoad, TheFourFilesLoadInTurnAndAttachPerGame) {
    put(mt_player::l_strFileName, motionfile::pack(motionfile::playerSet(mt_player::kCOUNT)));
    put(mt_ball::l_strFileName, motionfile::pack(motionfile::standSet(mt_ball::kCOUNT)));
    put(mt_morph::l_strFileName, motionfile::pack(motionfile::standSet(mt_morph::kCOUNT)));
    put(mt_trophy::l_strFileName, motionfile::pack(motionfile::standSet(mt_trophy::kCOUNT)));
    motionload m;
    EXPECT_TRUE(m.execLoadBin());  // nothing to do before initLoadBin
    m.initLoadBin();
    testsupport::StdoutCapture out;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        scenetest::databaseFrame();
        return m.execLoadBin();
    }));
    EXPECT_EQ("", out.stop());
    const long counts[4] = {mt_player::kCOUNT, mt_ball::kCOUNT, mt_morph::kCOUNT, mt_trophy::kCOUNT};
    for (long k = 0; k < 4; ++k) {
        ASSERT_NE(nullptr, m.getAnimDB(k)) << k;
        for (long i = 0; i < counts[k]; ++i) EXPECT_NE(nullptr, m.getAnimDB(k)[i]) << k << " " << i;
    }
    EXPECT_EQ(nullptr, m.getAnimDB(4));
    EXPECT_EQ(nullptr, m.getAnimDB(-1));

    // Per game for slot 1: player step, ball step, a frame, then done.
    m.init();
    ball& b1 = g_pTennis->pBall_[1];
    EXPECT_FALSE(m.exec(1));
    EXPECT_EQ(nullptr, b1.getMotionDatabase());
    EXPECT_FALSE(m.exec(1));
    EXPECT_EQ(m.getAnimDB(1), b1.getMotionDatabase());
    EXPECT_EQ(nullptr, g_pTennis->pBall_[0].getMotionDatabase());
    EXPECT_FALSE(m.exec(1));
    EXPECT_TRUE(m.exec(1));
    EXPECT_TRUE(m.exec(1));
    m.finish();
    m.releaseBin();
    for (long k = 0; k < 4; ++k) EXPECT_EQ(nullptr, m.getAnimDB(k));
}

// A loader dropped in the middle of its load leaves nothing behind (the
// sanitizer's leak check holds it).
TEST_F(MotionLoad, ALoaderDroppedMidLoadLeavesNothing) {
    put(mt_ball::l_strFileName, motionfile::pack(motionfile::standSet(mt_ball::kCOUNT)));
    auto l = std::make_unique<motionLoadCommon>();
    l->initLoadBin(mt_ball::l_strFileName, mt_ball::l_aMotionBinInfo, mt_ball::kCOUNT);
    ASSERT_TRUE(arrive(*l));
    const uint32_t free = vrl::AnimDatabase::searchEmptyID();
    l.reset();
    EXPECT_EQ(free, vrl::AnimDatabase::searchEmptyID());
}

// ---- the players' models ----


TEST_F(MotionLoad, ThePreloadReadsEveryBaseModel) {
    const motionfile::Bytes model = motionfile::playerModel();
    ASSERT_FALSE(model.empty());
    for (long c = 0; c < playerload::kCHARAS; ++c) put(player_model::getName(c, 0, false), model);
    playerload& pl = *g_pTennis->pPlayerLoad_;
    pl.initLoadBin();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        scenetest::databaseFrame();
        return pl.execLoadBin();
    }));
    for (long c = 0; c < playerload::kCHARAS; ++c) {
        EXPECT_NE(nullptr, pl.base(c).getData()) << c;
        EXPECT_GE(pl.base(c).getSize(), static_cast<long>(model.size())) << c;
    }
    EXPECT_EQ(0, pl.getIndex());
}

// Two players entered: each gets its five pieces and its attach steps;
// slots 2 and 3 cost a frame each; then the work data goes.
TEST_F(MotionLoad, APerGameLoadSkipsTheEmptySlotsAFrameEach) {
    playerload& pl = *g_pTennis->pPlayerLoad_;
    for (long i = 0; i < 4; ++i) {
        player& p = *g_pTennis->pPlayer_[i];
        p.slPlno = static_cast<int32_t>(i);
        p.slChara = static_cast<int32_t>(2 + 3 * i);
        p.bEntry = i < 2 ? 1 : 0;
        p.setPlayerData();
        if (i < 2) putPieces(p);
    }
    pl.init();
    std::vector<long> indexes;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        scenetest::databaseFrame();
        indexes.push_back(pl.getIndex());
        return pl.exec();
    }));
    ASSERT_GE(indexes.size(), 3u);
    EXPECT_EQ(2, indexes[indexes.size() - 2]);
    EXPECT_EQ(3, indexes[indexes.size() - 1]);
    EXPECT_EQ(1, std::count(indexes.begin(), indexes.end(), 2));
    EXPECT_EQ(4, pl.getStep());
    EXPECT_TRUE(pl.exec());
    for (long i = 0; i < 2; ++i) {
        const playerload::Slot& s = pl.slot(i);
        for (const modelLoadCommon* piece : {s.pBase, s.pBody, s.pRacket, static_cast<modelLoadCommon*>(s.pWear),
                                             static_cast<modelLoadCommon*>(s.pPants)})
            EXPECT_NE(nullptr, piece->getSceneDatabase()) << i << " " << piece->getName();
        // The pieces' file bytes are dropped once their databases exist.
        EXPECT_EQ(nullptr, s.pBody->getData()) << i;
    }
    EXPECT_TRUE(pl.slot(2).pBody->getName().empty());
    pl.finish();
}

// The card's wear of kind 0 and index 9 or 10 is sleeveless: the sixth name.
TEST_F(MotionLoad, ASleevelessWearLoadsTheSixthBody) {
    const struct {
        uint8_t kind, index;
        bool sleeveless;
    } rows[] = {{0, 9, true}, {0, 10, true}, {0, 8, false}, {1, 9, false}, {0, 0, false}};
    playerload& pl = *g_pTennis->pPlayerLoad_;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.kind) << " " << int(r.index));
        for (long i = 0; i < 4; ++i) g_pTennis->pPlayer_[i]->bEntry = i == 0 ? 1 : 0;
        player& p = *g_pTennis->pPlayer_[0];
        p.slChara = 4;
        p.card_data.wear = {r.kind, r.index};
        EXPECT_EQ(r.sleeveless, playerload::isSleeveless(p));
        pl.init();
        EXPECT_FALSE(pl.exec());
        const long type = player_model::getWearModelType(4, &p.card_data);
        EXPECT_EQ(r.sleeveless ? player_model::getName(4, 0, true) : player_model::getName(4, type, false),
                  pl.slot(0).pBody->getName());
        EXPECT_EQ(player_model::getName(4, 0, false), pl.slot(0).pBase->getName());
        pl.finish();
    }
}

// ---- motion set-up ----


// Doubles with a left-hander (character 2): the no-mirror rows unmirrored,
// the rest mirrored; singles-only, on-demand and other characters' rows not
// attached; morphs unmirrored; a second call changes nothing.
TEST_F(MotionSetUp, ADoublesLeftHanderBindsByTheTable) {
    load(4, {2, 0, 6, 11});
    player& p = pl(0);
    ASSERT_EQ(1, p.bLefty);
    ASSERT_NE(nullptr, p.pSceneObj.get());
    EXPECT_NE(nullptr, p.pRootNode);
    for (long i = 0; i < player::kNEED_PARTS; ++i) EXPECT_NE(nullptr, p.apNode[i]) << player::l_astrNeedParts[i];
    EXPECT_EQ(p.apNode[23], p.getLeftHandNode(false));
    EXPECT_EQ(p.apNode[29], p.getLeftHandNode(true));
    p.attachAnimation();
    ASSERT_NE(nullptr, p.apAnimation.get());
    const struct {
        long entry;
        bool attached, mirror;
    } rows[] = {
        {0, true, true},       // both kinds, every character
        {621, true, true},     {622, true, true},   // doubles
        {680, true, false},    {681, true, false},  // doubles, never mirrored
        {472, false, false},   // singles only
        {640, false, false},   // on demand
        {176, false, false},   // character 0's
        {206, true, true},     // character 2's own
        {442, false, false},   // characters 11 and 14
        {682 + 92, true, false}, {682 + 0, true, false},  // morphs
        {682 + 64, false, false},  // a morph on demand
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.entry);
        EXPECT_EQ(r.attached, p.apAnimation[r.entry] != nullptr);
        if (r.attached) {
            EXPECT_EQ(r.mirror, mirrored(p.apAnimation[r.entry]));
        }
    }
    EXPECT_EQ(p.apAnimation[682 + 92], p.pMorphBuffer[92].pAnimation);
    // A second call in the same match does nothing.
    vrl::Animation** table = p.apAnimation.get();
    p.attachAnimation();
    EXPECT_EQ(table, p.apAnimation.get());
    // Character 11 in slot 3 has its own return pose.
    pl(3).attachAnimation();
    EXPECT_NE(nullptr, pl(3).apAnimation[442]);
    EXPECT_FALSE(mirrored(pl(3).apAnimation[442]));
    // Detached: nothing until the next model load.
    p.detachAnimation();
    EXPECT_EQ(nullptr, p.apAnimation.get());
    EXPECT_EQ(nullptr, p.pMorphBuffer.get());
    EXPECT_EQ(1, p.bMorphReset);
    p.attachAnimation();
    EXPECT_EQ(nullptr, p.apAnimation.get());
    g_pTennis->pPlayerLoad_->finish();
    EXPECT_EQ(nullptr, p.pSceneObj.get());
    EXPECT_EQ(nullptr, p.pPropMotion.get());
}

// A scripted scene (the singles ending) attaches only what its records name
// for the player: the game master's motions and morphs, of a range only the
// character's own entry; the other player gets none.
TEST_F(MotionSetUp, AScriptedSceneAttachesItsOwnMotions) {
    load(2, {4, 9, 0, 0});
    g_pTennis->pVs_->master = 1;
    const long master = g_pTennis->pVs_->getGame_master_plno();
    ASSERT_TRUE(master == 0 || master == 1);
    ASSERT_EQ(5, g_pTennis->pMotScript_->set(5));
    player& p = pl(master);
    player& other = pl(master ^ 1);
    p.attachAnimation();
    other.attachAnimation();
    g_pTennis->pMotScript_->set(-1);
    const long own = p.slChara == 4 ? 668 : 671;  // characters 4 and 9
    for (long e : {666L, 667L, own, 682L + 76, 682L + 77}) EXPECT_NE(nullptr, p.apAnimation[e]) << e;
    for (long e : {0L, 472L, own == 668 ? 671L : 668L, 680L, 682L + 0}) EXPECT_EQ(nullptr, p.apAnimation[e]) << e;
    for (long e = 0; e < player::kANIMATIONS; ++e) EXPECT_EQ(nullptr, other.apAnimation[e]) << e;
}

// Singles with a right-hander: singles rows attached, doubles rows not,
// nothing mirrored; a value copy holds none of the live player's binding.
TEST_F(MotionSetUp, ASinglesRightHanderAndACopy) {
    load(2, {4, 9, 0, 0});
    player& p = pl(1);
    p.initMotionPerMatch();
    ASSERT_NE(nullptr, p.apAnimation.get());
    EXPECT_NE(nullptr, p.apAnimation[472]);
    EXPECT_FALSE(mirrored(p.apAnimation[472]));
    EXPECT_EQ(nullptr, p.apAnimation[680]);
    EXPECT_EQ(nullptr, p.apAnimation[622]);
    EXPECT_NE(nullptr, p.apAnimation[308]);  // character 9's own stroke
    EXPECT_EQ(nullptr, pl(2).pSceneObj.get());
    const player copy = p;
    EXPECT_EQ(nullptr, copy.pSceneObj.get());
    EXPECT_EQ(nullptr, copy.apAnimation.get());
    g_pTennis->pPlayerLoad_->finish();
}

// Pieces whose grafts only land in order: the base's hair graft brings the
// node the face graft replaces, and the texture loaders take the wear node
// that the body's graft brought; the racket's children go under the
// skeleton's childless "racket_model".
void putGraftPieces(const player& p) {
    using skeletonfixture::Bone;
    const auto file = [](const skeletonfixture::Scene& scene) {
        _sSerial::_sSceneDatabase* db = skeletonfixture::build(scene);
        if (db == nullptr) return motionfile::Bytes{};
        motionfile::Bytes out = scenefixture::writeScene(db, "qfo", "player");
        db->unlink();
        return out;
    };
    const auto put = [](const std::string& name, const motionfile::Bytes& bytes) {
        std::filesystem::create_directories(std::filesystem::path(name).parent_path());
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    const std::string wear = l_astrName[player_model::getWearModelType(p.slChara, &p.card_data)];
    skeletonfixture::Scene base = motionfile::playerSkeleton();
    base.skeletons[0].bones.push_back(Bone{"hair_base", 0});
    base.skeletons[0].bones.push_back(Bone{wear, 0});
    skeletonfixture::Skeleton parts;
    parts.name = "Parts";
    parts.bones = {Bone{"hair_all", -1}, Bone{"face_base", 0}, Bone{"face_all", -1}, Bone{"face_tip", 2}};
    base.skeletons.push_back(parts);
    skeletonfixture::Scene body;
    body.skeletons = {{"Body", 0, {Bone{wear, -1}, Bone{"wear_tip", 0}}}};
    skeletonfixture::Scene racket;
    racket.skeletons = {{"Racket", 0, {Bone{"racket_model", -1}, Bone{"racket_grip", 0}}}};
    put(player_model::getName(p.slChara, 0, false), file(base));
    put(player_model::getName(p.slChara, player_model::getWearModelType(p.slChara, &p.card_data), false), file(body));
    put(change_racket::getName(&p.card_data.racket), file(racket));
    put(change_wear::getName(p.slChara, &p.card_data.wear), motionfile::playerModel());
    put(change_pants::getName(p.slChara, &p.card_data.wear), motionfile::playerModel());
}

TEST_F(MotionSetUp, TheModelPiecesGraftInOrder) {
    // A character whose wear is not the base model's, so every piece has a
    // file of its own.
    long chara = -1;
    for (long c = 0; c < playerload::kCHARAS && chara < 0; ++c) {
        CARD_DATA d{};
        const long type = player_model::getWearModelType(c, &d);
        const std::set<std::string> names = {player_model::getName(c, 0, false), player_model::getName(c, type, false),
                                             change_racket::getName(&d.racket), change_wear::getName(c, &d.wear),
                                             change_pants::getName(c, &d.wear)};
        if (type != 0 && names.size() == 5) chara = c;
    }
    ASSERT_GE(chara, 0);
    // Both sides the same character, with the record's default gear.
    for (long i = 0; i < 4; ++i) g_pTennis->pPlayer_[i]->card_data = CARD_DATA{};
    load(2, {chara, chara, 0, 0}, {}, [](const player& p) {
        if (p.bEntry != 0) putGraftPieces(p);
    });
    player& p = pl(0);
    ASSERT_NE(nullptr, p.pTree);
    const _sTree& tree = *p.pTree;
    const auto named = [&tree](const char* name) { return tree.getNodeByName(name); };
    // Hair, then face in the node the hair brought.
    EXPECT_EQ(nullptr, named("hair_base"));
    ASSERT_NE(nullptr, named("hair_all"));
    EXPECT_EQ(nullptr, named("face_base"));
    ASSERT_NE(nullptr, named("face_all"));
    EXPECT_EQ(named("hair_all"), named("face_all")->getParent());
    EXPECT_NE(nullptr, named("face_tip"));
    // The body's wear node in place of the base's, the racket's grip under
    // the skeleton's racket node.
    const char* wear = l_astrName[player_model::getWearModelType(chara, &p.card_data)];
    _sNode* wearNode = named(wear);
    ASSERT_NE(nullptr, wearNode);
    ASSERT_NE(nullptr, named("wear_tip"));
    EXPECT_EQ(wearNode, named("wear_tip")->getParent());
    ASSERT_NE(nullptr, named("racket_grip"));
    EXPECT_EQ(named("racket_model"), named("racket_grip")->getParent());
    // The textures on the grafted wear node of the scene object's tree.
    const playerload::Slot& s = g_pTennis->pPlayerLoad_->slot(0);
    EXPECT_EQ(p.pTree, s.pWear->pTree);
    EXPECT_EQ(wearNode, s.pWear->pNode);
    EXPECT_EQ(wearNode, s.pPants->pNode);
    EXPECT_EQ("base_wear", s.pWear->strTexName);
    EXPECT_EQ("base_pants", s.pPants->strTexName);
    g_pTennis->pPlayerLoad_->finish();
}

TEST_F(MotionPlay, TheFirstMotionOfAPointReplacesAllWhateverItsBlend) {
    player& p = ready();
    EXPECT_EQ(-1, p.slAnimTop);
    p.execMotion();  // nothing plays yet
    EXPECT_EQ(nullptr, p.animBuffer[0].pAnimation);
    p.setMotion(621, 0.25f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    EXPECT_EQ(0, p.slAnimTop);
    EXPECT_EQ(621, p.animBuffer[0].slMotionID);
    EXPECT_EQ(p.apAnimation[621], p.animBuffer[0].pAnimation);
    // The same motion again only sets its loop flag.
    p.execMotion();
    const float frame = p.animBuffer[0].fFrame;
    p.setMotion(621, 0.25f, 1.0f, 0.0f, false, player::kKIND_STANCE);
    EXPECT_EQ(0, p.slAnimTop);
    EXPECT_EQ(frame, p.animBuffer[0].fFrame);
    EXPECT_EQ(0, p.animBuffer[0].bLoop);
    // A blend of 0 or 1 (or beyond) replaces all and drops a waiting reaction.
    for (float blend : {0.0f, 1.0f, 1.5f}) {
        SCOPED_TRACE(blend);
        p.setMotion(9, 0.25f, 1.0f, 0.0f, true, player::kKIND_STANCE);
        ASSERT_EQ(1, p.slAnimTop);
        p.keepEmotion.slMotionID = 472;
        p.setMotion(10, blend, 1.0f, 0.0f, true, player::kKIND_STANCE);
        EXPECT_EQ(0, p.slAnimTop);
        EXPECT_EQ(10, p.animBuffer[0].slMotionID);
        EXPECT_EQ(-1, p.animBuffer[1].slMotionID);
        EXPECT_EQ(-1, p.keepEmotion.slMotionID);
    }
}

// Before the serve the receiver waits in its character's ready pose and the
// server's partner in motion 622, both as plain motions; once the ball is
// served the stance stays the stance.
TEST_F(MotionPlay, BeforeTheServeTheReceiverAndTheServersPartnerWaitInTheirOwnPoses) {
    load(4, {0, 1, 2, 3});
    player::memcpySwing_table_keep_ID(player::aSwingData, nullptr, player::kSWING_TABLE_SIZE);
    const match& m = *g_pTennis->pMatch_;
    ball& b = *g_pTennis->pFirstBall_;
    const long receiver = m.getReceiver();
    const long partner = (m.getServer() + 2) & 3;
    ASSERT_NE(receiver, partner);
    for (long i = 0; i < 4; ++i) {
        pl(i).initMotionPerMatch();
        pl(i).initMotionPerPoint();
    }
    b.ulState_ |= 0x10u;  // not served yet
    struct Case {
        long slot;
        long motion;
        signed char kind;
    };
    for (const Case& c : {Case{receiver, pl(receiver).serveData()[4], player::kKIND_PLAIN},
                          Case{partner, 622, player::kKIND_PLAIN}, Case{m.getServer(), 621, player::kKIND_STANCE}}) {
        SCOPED_TRACE(c.slot);
        player& p = pl(c.slot);
        p.setMotion(621, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
        EXPECT_EQ(c.motion, p.newestBuffer().slMotionID);
        EXPECT_EQ(c.kind, p.newestBuffer().scKind);
    }
    b.ulState_ &= ~0x10u;
    player& r = pl(receiver);
    r.initMotionPerPoint();
    r.setMotion(621, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    EXPECT_EQ(621, r.newestBuffer().slMotionID);
    EXPECT_EQ(player::kKIND_STANCE, r.newestBuffer().scKind);
}

// A reaction on its own turns the head off and stops the racket's wobble;
// the next stance turns the head back on.
TEST_F(MotionPlay, AReactionOnItsOwnTurnsTheHeadOff) {
    player& p = ready();
    p.setMotion(9, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    p.slRacketFlipFrame = 7;
    p.setMotion(472, 0.0f, 1.0f, 0.0f, false, player::kKIND_REACTION);
    EXPECT_EQ(3, p.slHeadMode);
    EXPECT_EQ(0, p.slRacketFlipFrame);
    p.setMotion(10, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    EXPECT_EQ(0, p.slHeadMode);
    // Blended over a stance, a reaction keeps the head on.
    p.slRacketFlipFrame = 7;
    p.setMotion(472, 0.25f, 1.0f, 0.0f, false, player::kKIND_REACTION);
    EXPECT_EQ(0, p.slHeadMode);
    EXPECT_EQ(7, p.slRacketFlipFrame);
}

TEST_F(MotionPlay, AQuarterBlendTakesFourStepsThenDropsTheOldMotion) {
    player& p = ready();
    p.setMotion(621, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    p.setMotion(9, 0.25f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    ASSERT_EQ(1, p.slAnimTop);
    EXPECT_TRUE(p.isMotionBlend());
    const float weights[] = {0.25f, 0.5f, 0.75f};
    for (float w : weights) {
        p.execMotion();
        ASSERT_EQ(1, p.slAnimTop);
        EXPECT_FLOAT_EQ(w, p.animBuffer[1].fBlend);
    }
    p.execMotion();
    EXPECT_EQ(0, p.slAnimTop);
    EXPECT_EQ(9, p.animBuffer[0].slMotionID);
    EXPECT_FLOAT_EQ(1.0f, p.animBuffer[0].fBlend);
    EXPECT_EQ(-1, p.animBuffer[1].slMotionID);
    EXPECT_FALSE(p.isMotionBlend());
}

// The middle one is full a frame before the newest: the oldest goes then,
// the middle one a frame later.
TEST_F(MotionPlay, ThreeMotionsOnConsecutiveFramesCollapseInTurn) {
    player& p = ready();
    p.setMotion(621, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    p.setMotion(9, 0.25f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    p.execMotion();
    p.setMotion(10, 0.25f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    p.execMotion();
    p.execMotion();
    EXPECT_EQ(2, p.slAnimTop);
    p.execMotion();  // 9 full: 621 dropped
    ASSERT_EQ(1, p.slAnimTop);
    EXPECT_EQ(9, p.animBuffer[0].slMotionID);
    EXPECT_EQ(10, p.animBuffer[1].slMotionID);
    EXPECT_FLOAT_EQ(0.75f, p.animBuffer[1].fBlend);
    p.execMotion();  // 10 full: 9 dropped
    EXPECT_EQ(0, p.slAnimTop);
    EXPECT_EQ(10, p.animBuffer[0].slMotionID);
    // Two full on one frame: the newest takes over alone.
    p.setMotion(11, 0.5f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    p.setMotion(12, 0.5f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    p.execMotion();
    p.execMotion();
    EXPECT_EQ(0, p.slAnimTop);
    EXPECT_EQ(12, p.animBuffer[0].slMotionID);
    EXPECT_EQ(-1, p.animBuffer[1].slMotionID);
}

TEST_F(MotionPlay, AThirtyFirstBlendReplacesTheNewestBuffer) {
    player& p = ready();
    p.setMotion(621, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    for (long id = 1; id < 30; ++id) p.setMotion(id + 9, 0.1f, 1.0f, 0.0f, true, player::kKIND_PLAIN);
    ASSERT_EQ(29, p.slAnimTop);
    vrl::Animation* replaced = p.animBuffer[29].pAnimation;
    p.setMotion(100, 0.1f, 1.0f, 0.0f, true, player::kKIND_PLAIN);
    EXPECT_EQ(29, p.slAnimTop);
    EXPECT_EQ(100, p.animBuffer[29].slMotionID);
    EXPECT_EQ(37, p.animBuffer[28].slMotionID);
    EXPECT_EQ(vrl::Animation::kSTOP, replaced->_state);
    p.execMotion();
    EXPECT_EQ(29, p.slAnimTop);
}

// 61 frames (last 60) at 1.5 from 59.5: a loop wraps to 1.0, a single play
// stops at 60 with 1.0 cut off.
TEST_F(MotionPlay, ALoopWrapsByItsLastFrameAndASinglePlayClamps) {
    motionfile::Entries e = motionfile::playerSet(mt_player::kCOUNT);
    e[621] = motionfile::stand(61);
    player& p = ready(e);
    EXPECT_FLOAT_EQ(60.0f, p.getTotalFrame(621, true));
    EXPECT_FLOAT_EQ(1000.0f, p.getTotalFrame(-1, false));
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        p.setMotion(621, 0.0f, 1.5f, 59.5f, loop, player::kKIND_STANCE);
        EXPECT_FALSE(p.isMotionEnd());
        p.execMotion();
        const player::tnsAnimBuffer& b = p.animBuffer[0];
        if (loop) {
            EXPECT_FLOAT_EQ(1.0f, b.fFrame);
            EXPECT_EQ(1, b.bLooped);
            EXPECT_TRUE(p.isMotionEnd());
            p.execMotion();
            EXPECT_TRUE(p.isMotionEnd());  // stays true once wrapped
        } else {
            EXPECT_FLOAT_EQ(60.0f, b.fFrame);
            EXPECT_FLOAT_EQ(1.0f, p.getClampFrame(&b));
            EXPECT_EQ(0, b.bLooped);
            EXPECT_TRUE(p.isMotionEnd());
        }
        p.initMotionPerPoint();
    }
}

// A swing samples the root one frame before its start; the record gives its
// end frame and its kind; a missing motion leaves the stack as it was.
TEST_F(MotionPlay, ASwingSamplesTheRootAFrameBeforeItsStart) {
    motionfile::Entries e = motionfile::playerSet(mt_player::kCOUNT);
    e[45] = motionfile::run(80, {0.0f, 0.0f, 1.0f});
    player& p = ready(e);
    for (float start : {0.0f, 10.0f}) {
        SCOPED_TRACE(start);
        p.setMotion(9, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
        p.setMotion(45, 0.0f, 1.2f, start, true, player::kKIND_SWING_CURVE);
        const player::tnsAnimBuffer& b = p.animBuffer[0];
        const float t = start > 0.0f ? 8.8f : 0.0f;
        EXPECT_FLOAT_EQ(t, b.fMoveFrame);
        EXPECT_NEAR(t, b.vMoveBase.z, 1e-4f);
        EXPECT_EQ(player::kKIND_SWING, b.scKind);
        EXPECT_EQ(0, b.bLoop);
        ASSERT_NE(nullptr, b.pSwingData);
        EXPECT_EQ(&p.animBuffer[0], p.getSwingAnim());
        EXPECT_EQ(b.pSwingData, p.getCurrentSwingData());
        EXPECT_EQ(b.fFrame >= static_cast<float>(b.pSwingData->slEndFrame), p.isSwingEnd());
    }
    // A plain motion has no swing record: the swing has ended.
    p.setMotion(9, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    EXPECT_TRUE(p.isSwingEnd());
    EXPECT_EQ(nullptr, p.getSwingAnim());
    for (long id : {-1L, 682L, 5000L}) {
        p.setMotion(id, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
        EXPECT_EQ(0, p.slAnimTop);
        EXPECT_EQ(9, p.animBuffer[0].slMotionID);
    }
}

// A swing with a reaction asked while it runs: the reaction waits for the
// swing's end frame, then blends in.
TEST_F(MotionPlay, AReactionWaitsForTheSwingsEnd) {
    player& p = ready();
    p.setMotion(45, 0.0f, 1.0f, 0.0f, false, player::kKIND_SWING);
    ASSERT_NE(nullptr, p.animBuffer[0].pSwingData);
    const float end = static_cast<float>(p.animBuffer[0].pSwingData->slEndFrame);
    ASSERT_GT(end, 2.0f) << end;
    ASSERT_LT(end, p.getTotalFrame()) << end;
    p.setMotion(472, 0.5f, 1.0f, 0.0f, false, player::kKIND_REACTION);
    EXPECT_EQ(0, p.slAnimTop);
    EXPECT_EQ(472, p.keepEmotion.slMotionID);
    long frames = 0;
    while (p.keepEmotion.slMotionID >= 0 && frames < 200) {
        p.execMotion();
        ++frames;
    }
    EXPECT_EQ(-1, p.keepEmotion.slMotionID);
    EXPECT_EQ(472, p.newestBuffer().slMotionID);
    EXPECT_GE(frames, static_cast<long>(end));
}

// A reaction asked during a look-back run waits; it starts at the next
// motion step once the run record is one that is not a look-back.
TEST_F(MotionPlay, AReactionWaitsOutALookBackRun) {
    player& p = ready();
    long look = -1, run = -1;
    for (long i = 0; i < player::kRUN_RECORDS; ++i) {
        if (player::aRunData[i].scKind == 8 && look < 0) look = i;
        if (player::aRunData[i].scKind == 2 && run < 0) run = i;
    }
    ASSERT_GE(look, 0);
    ASSERT_GE(run, 0);
    p.setMotion(player::aRunData[look].slMotion, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    p.slRun = static_cast<int32_t>(look);
    p.setMotion(472, 0.5f, 1.0f, 0.0f, false, player::kKIND_REACTION);
    EXPECT_EQ(472, p.keepEmotion.slMotionID);
    p.execMotion();
    EXPECT_EQ(472, p.keepEmotion.slMotionID);  // still looking back
    p.slRun = static_cast<int32_t>(run);
    p.execMotion();
    EXPECT_EQ(-1, p.keepEmotion.slMotionID);
    EXPECT_EQ(472, p.newestBuffer().slMotionID);
}

// Two of three: each toe below 1.0, the root nearer the toes' midpoint than
// half the right toe's distance from it. A swinging player whose record may
// be cut at its end asks the swing's end instead.
TEST_F(MotionPlay, AMotionIsCancelableOnTwoOfThreeFootConditions) {
    player& p = ready();
    p.setMotion(9, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    const struct {
        float rightY, leftY, rootX;
        bool cancelable;
    } rows[] = {
        {0.5f, 0.5f, 5.0f, true},   // both toes down
        {0.5f, 2.0f, 0.2f, true},   // one toe down, root centred
        {2.0f, 2.0f, 0.2f, false},  // root centred only
        {0.5f, 2.0f, 5.0f, false},  // one toe only
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rootX);
        p.vToePosR = {2.0f, r.rightY, 0.0f};
        p.vToePosL = {-2.0f, r.leftY, 0.0f};
        p.vRootPos = {r.rootX, 9.0f, 0.0f};
        EXPECT_EQ(r.cancelable, p.isCancelableMotion());
    }
    p.setMotion(45, 0.0f, 1.0f, 0.0f, false, player::kKIND_SWING);
    ASSERT_NE(nullptr, p.animBuffer[0].pSwingData);
    tnsSwingData& s = *p.animBuffer[0].pSwingData;
    const uint32_t flags = s.ulFlag;
    s.ulFlag |= player::kSWING_CANCEL_AT_END;
    p.ulFlag |= player::kFLAG_SWING;
    p.vToePosR.y = p.vToePosL.y = 0.0f;
    EXPECT_FALSE(p.isCancelableMotion());  // the swing has not ended
    p.setMotionFrame(static_cast<float>(s.slEndFrame));
    EXPECT_TRUE(p.isCancelableMotion());
    s.ulFlag = flags;
}

// A restored snapshot plays on from its stored frames and speeds.
TEST_F(MotionPlay, ARestoreReplaysTheStoredBuffers) {
    player& p = ready();
    p.setMotion(621, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    p.setMotion(9, 0.25f, 0.5f, 0.0f, true, player::kKIND_STANCE);
    p.execMotion();
    p.execMotion();
    const player snapshot = p;
    for (int i = 0; i < 5; ++i) p.execMotion();
    ASSERT_EQ(0, p.slAnimTop);
    p = snapshot;
    p.rehashMotion();
    ASSERT_EQ(1, p.slAnimTop);
    for (long i = 0; i <= 1; ++i) {
        SCOPED_TRACE(i);
        const player::tnsAnimBuffer& b = p.animBuffer[i];
        EXPECT_EQ(vrl::Animation::kPLAY, b.pAnimation->_state);
        EXPECT_FLOAT_EQ(b.fFrame, b.pAnimation->_currentFrame);
        EXPECT_FLOAT_EQ(b.fSpeed, b.pAnimation->_speed);
    }
    EXPECT_FLOAT_EQ(1.0f, p.animBuffer[1].fFrame);
    EXPECT_FLOAT_EQ(0.5f, p.animBuffer[1].fBlend);
}

// Slow motion during the replay's slow sequence; a speed change of the
// newest buffer.
TEST_F(MotionPlay, SpeedChangesReachTheBuffersAndTheirAnimations) {
    player& p = ready();
    p.setMotion(621, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    p.setMotion(9, 0.25f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    p.changeMotionSpeed(0.8f);
    EXPECT_FLOAT_EQ(0.8f, p.getMotionSpeed());
    EXPECT_FLOAT_EQ(0.8f, p.animBuffer[1].pAnimation->_speed);
    EXPECT_FLOAT_EQ(1.0f, p.animBuffer[0].fSpeed);
    // A swing's speed change moves its IK clock with it; a stance's does not.
    p.fIKSpeed = 0.5f;
    p.changeMotionSpeed(0.7f);
    EXPECT_FLOAT_EQ(0.5f, p.fIKSpeed);
    p.setMotion(45, 0.0f, 1.0f, 0.0f, false, player::kKIND_SWING);
    ASSERT_NE(nullptr, p.newestBuffer().pSwingData);
    p.changeMotionSpeed(0.6f);
    EXPECT_FLOAT_EQ(0.6f, p.fIKSpeed);
}

}  // namespace
