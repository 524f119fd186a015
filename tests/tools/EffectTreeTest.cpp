// The effect pairs of the project's own tree: every effect entry of the
// start-up list has its pair, each loads through the effect library, holds
// the trunks, branch ids and text tables the game's screens ask of it
// (tables by the keywords of the tree's language rows), ends where a screen
// waits for its end and runs on where a screen keeps it, and is written the
// same on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "effect/core/vkk_chunk.h"
#include "effect/draw/DalventTextTable.h"
#include "effect/draw/hy_resource.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_branch.h"
#include "effect/runtime/vkk_leaf.h"
#include "effect/runtime/vkk_mom_base.h"
#include "effect/runtime/vkk_trunk.h"
#include "effect/system/vkk_system.h"
#include "game/effect/StartupFileList.h"
#include "game/lang/LanguageLoad.h"
#include "src/scene/Camera.h"
#include "src/scene/Primitive.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "tests/effect/runtime/RuntimeFixture.h"
#include "tests/support/TempDir.h"
#include "tools/writers/EffectTree.h"
#include "tools/writers/LanguageTableWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPass = 1;
// Scene files without GL objects.
constexpr uint32_t kVersion = 0x04112905;

std::string rel(const char* path) {
    std::string p(path);
    return p.rfind("./", 0) == 0 ? p.substr(2) : p;
}

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The row's keyword as the tree names its tables: the file's stem.
std::string stem(unsigned long row) { return fs::path(CLanguageLoad::kFILES[row]).stem().string(); }
// Row r has r % 5 + 1 texts.
uint32_t variantsOf(unsigned long row) { return static_cast<uint32_t>(row % 5 + 1); }

// Language tables with a keyword of their own per row, as the game reads
// them, under root.
void writeRows(const std::string& root) {
    for (unsigned long r = 0; r < CLanguageLoad::kROWS; ++r) {
        testsupport::LanguageTable t(stem(r));
        for (uint32_t v = 0; v < variantsOf(r); ++v) t.text(v, "T" + std::to_string(v));
        const fs::path path = fs::path(root) / rel(CLanguageLoad::kFILES[r]);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << t.bytes();
    }
}

// The effect system on one pass with a camera, as the framework runs it.
struct Setting {
    _sSceneManager pass;
    _sCamera camera;
    std::unique_ptr<KivVelkoraSystem> system;

    Setting() {
        runtimefixture::start();
        scenePacket::pPacketData = scenePacket::packet_list;
        _sPrimitive::initializeWorkBuffer(0x100000, 2048);
        pass.createPacketList(4096);
        camera.fFar = 100.0f;
        pass.ulSlotNumber = kPass;
        pass.setViewport(0, 0, 640, 480);
        pass.attachCamera(&camera);
        _sSceneManager::entrySceneManager(kPass, &pass);
        system.reset(KivVelkoraSystem::initialize(0, &pass, nullptr, -1));
    }
};

void endFrame(_sSceneManager& pass) {
    for (uint32_t i = 0; i < pass.ulPacketNumber; ++i) {
        const scenePacket* p = pass.pPacketList[i];
        if (p->kind == scenePacket::kKIND_CALLBACK && p->callback.proc != nullptr) p->callback.proc(p->callback.data);
    }
    _sScene::execute();
}

// A pair read from the tree, its data instance with the resources attached.
struct Loaded {
    std::string data, resources;
    effectbuilder::Block dataBlock, resourceBlock;
    std::unique_ptr<VkkDataInst> inst;

    Loaded(const std::string& root, int entry)
        : data(bytesOf(fs::path(root) / rel(g_startup_file_list[entry]))),
          resources(bytesOf(fs::path(root) / rel(g_startup_file_list[entry + 1]))),
          dataBlock(effectbuilder::fromBytes(data.data(), data.size())),
          resourceBlock(effectbuilder::fromBytes(resources.data(), resources.size())) {
        inst = std::make_unique<VkkDataInst>(dataBlock.chunk());
        attached = inst->AttachResource(resourceBlock.chunk(), nullptr);
    }
    uint32_t attached = 0;

    // The trunk record t and its branch with that id (empty if none).
    VkkBranchData branch(uint32_t t, int32_t id) {
        const VkkTrunkData trunk = VkkGetTrunkData(dataBlock.chunk(), t);
        for (uint32_t b = 0; b < VkkGetBranchNum(trunk); ++b) {
            const VkkBranchData r = VkkGetBranchData(trunk, b);
            if (r && r->id == id) return r;
        }
        return {};
    }
};

class EffectTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setting_ = new Setting();
        root_ = testsupport::makeTempDir("effect-tree");
        writeRows(root_);
        ok_ = effecttree::write(root_, &written_, kVersion);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static Setting* setting_;
    static std::string root_;
    static bool ok_;
    static std::vector<std::string> written_;
};
Setting* EffectTree::setting_ = nullptr;
std::string EffectTree::root_;
bool EffectTree::ok_ = false;
std::vector<std::string> EffectTree::written_;

TEST_F(EffectTree, EveryEffectEntryOfTheStartUpListHasItsPairAndLoads) {
    ASSERT_TRUE(ok_);
    int pairs = 0;
    for (int n = 0; n < kSTARTUP_FILE_COUNT; ++n) {
        if (!isStartupEffectPair(n)) continue;
        ++pairs;
        SCOPED_TRACE(g_startup_file_list[n]);
        Loaded e(root_, n);
        ASSERT_FALSE(e.data.empty());
        ASSERT_FALSE(e.resources.empty());
        // The library's own check of every reference.
        effectbuilder::Block solved = effectbuilder::fromBytes(e.data.data(), e.data.size());
        EXPECT_EQ(VkkSolveChunkVKDA(solved.chunk()).size, e.data.size());
        effectbuilder::Block solvedRes = effectbuilder::fromBytes(e.resources.data(), e.resources.size());
        EXPECT_EQ(VkkSolveChunkVKRS(solvedRes.chunk()).size, e.resources.size());
        ASSERT_NE(e.attached, 0u);
        // The panel's texture, then the text tables, all attached.
        const effecttree::Effect* spec = effecttree::effect(n);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(e.inst->GetResourceKind(effecttree::kTEXTURE_SLOT), VkkDataInst::kTAG_HTEX);
        EXPECT_NE(e.inst->GetTexture(effecttree::kTEXTURE_SLOT), nullptr);
        // The screen pass's two cameras after the tables.
        const size_t tables = effecttree::texts(*spec, effecttree::rowsOf(root_)).size();
        for (int32_t c = 0; c < 2; ++c)
            EXPECT_EQ(e.inst->GetResourceKind(effecttree::cameraSlot(tables) + c), VkkDataInst::kTAG_HCAM);
        EXPECT_EQ(e.inst->GetTrunkDataNum(), static_cast<uint32_t>(spec->trunks));
        for (int t = 0; t < spec->trunks; ++t) {
            VkkTrunk trunk(1.0f);
            EXPECT_EQ(trunk.Start(e.inst.get(), static_cast<uint32_t>(t), nullptr, nullptr, nullptr), 1) << "trunk " << t;
            EXPECT_FALSE(trunk.IsFailed());
        }
    }
    EXPECT_EQ(pairs, 73);
    EXPECT_EQ(written_.size(), 2u * 73u);
}

// What the screens, the HUD, the boards and the card windows ask of an
// effect: the trunk they make a handle of, the branch ids they start,
// finish or steer on it, and the text table they bind by name (a language
// row's keyword, or a fixed name).
struct TextAsk {
    long row;
    const char* name;
};
struct EffectAsk {
    const char* who;
    int entry;
    int trunk;
    std::vector<int32_t> branches;
    std::vector<TextAsk> texts;
};

const std::vector<EffectAsk>& asks() {
    static const std::vector<EffectAsk> all = {
        {"start-up notice", 12, 0, {}, {}},
        {"maker logo", 14, 0, {}, {{-1, "I_ADV_vornlogo"}}},
        {"demo board, doubles", 26, 1, {}, {{15, nullptr}}},
        {"how to play captions", 30, 0, {}, {{27, nullptr}}},
        {"player introduction", 48, 0, {}, {{17, nullptr}}},
        {"character select", 60, 0, {}, {{0, nullptr}, {18, nullptr}}},
        {"name entry cursor", 62, 1, {}, {{1, nullptr}}},
        {"gear colour panel", 62, 2, {}, {}},
        {"mode select items", 64, 2, {}, {{26, nullptr}}},
        {"credit caption", 66, 0, {}, {{-1, "Credit"}}},
        {"arcade panels", 72, 0, {}, {{10, nullptr}, {19, nullptr}}},
        {"item get playstyle panel", 80, 3, {151, 152, 155}, {{9, nullptr}, {13, nullptr}, {24, nullptr}, {25, nullptr}}},
        {"result plate", 88, 1, {}, {}},
        {"statistics lower board", 96, 0, {23, 27}, {{7, nullptr}, {28, nullptr}}},
        {"statistics prize board", 98, 0, {4, 5, 12, 13}, {{-1, "Result_Prize"}}},
        {"challenge mission panel", 100, 4, {}, {{11, nullptr}, {12, nullptr}, {20, nullptr}, {21, nullptr}, {22, nullptr}}},
        {"challenge result", 104, 0, {}, {{-1, "Result_Prize"}, {6, nullptr}}},
        {"challenge info window", 106, 0, {5, 6}, {{-1, "Result_GameWindow"}}},
        {"challenge time count", 110, 0, {}, {{8, nullptr}, {23, nullptr}}},
        {"score board plate", 114, 2, {0, 9, 10, 14, 49, 50, 72}, {{16, nullptr}}},
        {"players' icons", 116, 0, {}, {{-1, "PlayersName"}}},
        {"serve gauge, second side", 118, 1, {}, {}},
        {"boss level", 126, 0, {}, {{-1, "I_ADV_BossLv"}}},
        {"ending plate", 130, 1, {}, {{14, nullptr}}},
        {"bounce marks", 142, 5, {}, {}},
        {"card slot window", 226, 0, {}, {{31, nullptr}, {35, nullptr}}},
        {"card result window", 234, 0, {}, {{30, nullptr}, {34, nullptr}}},
        {"card access window", 236, 0, {}, {}},
    };
    return all;
}

TEST_F(EffectTree, EveryTrunkBranchAndTextTableTheGameAsksForIsThere) {
    ASSERT_TRUE(ok_);
    for (const EffectAsk& a : asks()) {
        SCOPED_TRACE(a.who);
        Loaded e(root_, a.entry);
        ASSERT_NE(e.attached, 0u);
        ASSERT_EQ(e.inst->CheckExistTrunkData(static_cast<uint32_t>(a.trunk)), 1);
        for (int32_t id : a.branches) EXPECT_TRUE(e.branch(static_cast<uint32_t>(a.trunk), id)) << "branch " << id;
        // Every id below the bound is there, once.
        for (int32_t id = 0; id < effecttree::kBRANCH_IDS; ++id)
            ASSERT_TRUE(e.branch(static_cast<uint32_t>(a.trunk), id)) << "branch " << id;
        for (const TextAsk& t : a.texts) {
            const std::string name = t.name != nullptr ? t.name : stem(static_cast<unsigned long>(t.row));
            // Found as the handle's text binding finds it.
            DalventTextTable* table = setting_->system->getDalventTextTable(name.c_str(), e.inst.get());
            ASSERT_NE(table, nullptr) << name;
            ASSERT_EQ(table->_vecText.count, 1);
            // A language row's table prints each of the row's texts on a line.
            if (t.name == nullptr) {
                std::string lines;
                for (uint32_t v = 0; v < variantsOf(static_cast<unsigned long>(t.row)); ++v)
                    lines += (v != 0 ? "$N$[" : "$[") + std::to_string(v) + "]";
                EXPECT_EQ(std::string(table->_vecText.data[0].text.getText()), lines) << name;
            }
        }
    }
}

// Every text table of an effect has a text leaf on it in the trunk's first
// branch, which starts with the trunk, beside the panel, both on the
// screen pass.
TEST_F(EffectTree, EachTrunkStartsWithItsPanelAndATextBoxPerTable) {
    ASSERT_TRUE(ok_);
    const effecttree::Rows rows = effecttree::rowsOf(root_);
    for (const effecttree::Effect& spec : effecttree::effects()) {
        SCOPED_TRACE(g_startup_file_list[spec.entry]);
        Loaded e(root_, spec.entry);
        const size_t tables = effecttree::texts(spec, rows).size();
        for (int t = 0; t < spec.trunks; ++t) {
            const VkkBranchData base = e.branch(static_cast<uint32_t>(t), effecttree::kBASE_BRANCH);
            ASSERT_TRUE(base);
            EXPECT_NE(base->flags & 0x1u, 0u);
            uint32_t quads = 0, texts = 0, marks = 0, screens = 0;
            std::vector<int32_t> slots;
            for (uint32_t l = 0; l < VkkGetLeafNum(base); ++l) {
                const VkkLeafData leaf = VkkGetLeafData(base, l);
                ASSERT_TRUE(leaf);
                if (leaf->objectType == _vkkLeaf::kOBJECT_MOTION) {
                    ++marks;
                    continue;
                }
                ASSERT_EQ(VkkGetResourceRefNum(leaf, 1), 1u);
                const int32_t slot = VkkGetResourceRef(leaf, 1, 0)->index;
                if (leaf->objectType == _vkkLeaf::kOBJECT_ENVIRONMENT) {
                    // First, so that the panel and the texts draw on the screen pass.
                    EXPECT_EQ(l, 0u);
                    EXPECT_NE(e.inst->GetCamera(slot), nullptr);
                    ++screens;
                } else if (leaf->objectType == _vkkLeaf::kOBJECT_QUAD) {
                    ++quads;
                    EXPECT_EQ(slot, effecttree::kTEXTURE_SLOT);
                    EXPECT_LT(leaf->quadX0, leaf->quadX1);
                    EXPECT_LT(leaf->quadY0, leaf->quadY1);
                } else if (leaf->objectType == _vkkLeaf::kOBJECT_TEXT) {
                    ++texts;
                    EXPECT_NE(e.inst->GetFont(slot), nullptr) << "slot " << slot;
                    slots.push_back(slot);
                }
            }
            EXPECT_EQ(texts, tables);
            // A panel carries texts; the hit marks are on the court. Without
            // a panel a leaf that lives as long as the trunk.
            const bool court = spec.entry >= 136 && spec.entry <= 142;
            const bool panel = !court && tables != 0;
            EXPECT_EQ(quads, panel ? 1u : 0u);
            EXPECT_EQ(screens, panel ? 1u : 0u);
            EXPECT_EQ(marks, panel ? 0u : 1u);
            for (size_t i = 1; i < slots.size(); ++i) EXPECT_NE(slots[i], slots[i - 1]);
        }
    }
}

// The effects whose end a screen waits for end at their frame; every other
// effect still runs after ten seconds of frames, with its branches started and
// finished by the screen on the way.
TEST_F(EffectTree, EffectsEndWhereTheScreensWaitAndRunOnElsewhere) {
    ASSERT_TRUE(ok_);
    struct Timing {
        int entry;
        int endsAt;  // -1: runs on
    };
    const Timing waits[] = {{12, 120}, {14, 150}, {16, 150}, {136, 30}, {138, 30}, {140, 30}, {142, 30}};
    for (const effecttree::Effect& spec : effecttree::effects()) {
        int endsAt = -1;
        for (const Timing& w : waits)
            if (w.entry == spec.entry) endsAt = w.endsAt;
        if (spec.entry == 12 || spec.entry == 14 || spec.entry == 16) {
            ASSERT_NE(endsAt, -1);
        }
        SCOPED_TRACE(g_startup_file_list[spec.entry]);
        Loaded e(root_, spec.entry);
        VkkTrunk trunk(1.0f);
        ASSERT_EQ(trunk.Start(e.inst.get(), 0, nullptr, nullptr, nullptr), 1);
        const int frames = endsAt >= 0 ? endsAt + 5 : 600;
        int ended = -1;
        for (int f = 0; f < frames && ended < 0; ++f) {
            if (f == 10) trunk.StartBranch(3, 0);
            if (f == 20) trunk.FinishBranch(3);
            trunk.ServerExec(1.0f);
            setting_->system->preTrunkDraw();
            trunk.ServerDraw();
            trunk.ServerPostExec();
            setting_->system->postTrunkDraw();
            endFrame(setting_->pass);
            if (trunk.IsEnd()) ended = f + 1;
        }
        if (endsAt < 0) {
            EXPECT_EQ(ended, -1) << "ended at frame " << ended;
        } else {
            EXPECT_GE(ended, endsAt - 2);
            EXPECT_LE(ended, endsAt + 2);
        }
    }
}

// Played, a panel takes its effect's colour, two effects' panels differ,
// and no module of the first branch fails on its parameters or its table.
TEST_F(EffectTree, PlayedPanelsTakeTheirColourAndNoModuleFails) {
    ASSERT_TRUE(ok_);
    std::vector<uint32_t> colours;
    for (int entry : {14, 100, 114, 226}) {
        SCOPED_TRACE(g_startup_file_list[entry]);
        Loaded e(root_, entry);
        VkkTrunk trunk(1.0f);
        ASSERT_EQ(trunk.Start(e.inst.get(), 0, nullptr, nullptr, nullptr), 1);
        for (int f = 0; f < 3; ++f) {
            trunk.ServerExec(1.0f);
            setting_->system->preTrunkDraw();
            trunk.ServerDraw();
            trunk.ServerPostExec();
            setting_->system->postTrunkDraw();
            endFrame(setting_->pass);
        }
        const _vkkTrunkStatus& t = trunk.TrunkStatus();
        const _vkkBranch* base = nullptr;
        for (uint32_t b = 0; b < t.branchNum; ++b)
            if (t.branches[b] != nullptr && t.branches[b]->branchStatus.branchData->id == effecttree::kBASE_BRANCH)
                base = t.branches[b];
        ASSERT_NE(base, nullptr);
        int quads = 0, texts = 0, modules = 0;
        // Each leaf control's leaves are a list of their own.
        std::vector<const _vkkLeaf*> leaves;
        for (uint32_t i = 0; i < base->branchStatus.leafControlNum; ++i)
            for (const _vkkLeaf* leaf = base->branchStatus.leafLists[i]; leaf != nullptr; leaf = leaf->next)
                leaves.push_back(leaf);
        for (const _vkkLeaf* leaf : leaves) {
            for (const _vkkMomBase* m = leaf->moms; m != nullptr; m = m->next) {
                ++modules;
                EXPECT_FALSE(m->IsFailed()) << "module " << m->momParam->id;
            }
            const _vkkLeafStatus& ls = leaf->leafStatus;
            if (ls.objectType == _vkkLeaf::kOBJECT_QUAD) {
                ++quads;
                EXPECT_NE(ls.texture, nullptr);
                EXPECT_LT(ls.color.r + ls.color.g + ls.color.b, 3.0f * 0.9f);
                EXPECT_GT(ls.color.a, 0.5f);
                colours.push_back(uint32_t(ls.color.r * 255) << 16 | uint32_t(ls.color.g * 255) << 8 |
                                  uint32_t(ls.color.b * 255));
            } else if (ls.objectType == VkkDataInst::kTAG_HDFT) {
                ++texts;
                EXPECT_NE(ls.resource, nullptr);
            }
        }
        EXPECT_EQ(quads, 1);
        EXPECT_EQ(texts, static_cast<int>(effecttree::texts(*effecttree::effect(entry), effecttree::rowsOf(root_)).size()));
        EXPECT_EQ(modules, quads + texts);
    }
    ASSERT_EQ(colours.size(), 4u);
    EXPECT_NE(colours[0], colours[1]);
}

TEST_F(EffectTree, TwoRunsWriteTheSameBytes) {
    ASSERT_TRUE(ok_);
    const std::string second = testsupport::makeTempDir("effect-tree");
    writeRows(second);
    std::vector<std::string> again;
    ASSERT_TRUE(effecttree::write(second, &again, kVersion));
    EXPECT_EQ(again, written_);
    for (const std::string& f : written_)
        EXPECT_EQ(bytesOf(fs::path(root_) / f), bytesOf(fs::path(second) / f)) << f;
    std::error_code ec;
    fs::remove_all(second, ec);
}

// Tables with the start-up tree's one keyword for every row give one text
// table, not one per row.
TEST_F(EffectTree, RowsOfOneKeywordShareATable) {
    effecttree::Rows rows(CLanguageLoad::kROWS, effecttree::Text{"ROW", 0});
    const effecttree::Effect* menu = effecttree::effect(100);
    ASSERT_NE(menu, nullptr);
    const std::vector<effecttree::Text> t = effecttree::texts(*menu, rows);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].keyword, "ROW");
    // A row that did not read binds nothing.
    const effecttree::Rows none(CLanguageLoad::kROWS);
    EXPECT_TRUE(effecttree::texts(*menu, none).empty());
}

}  // namespace
