/*
 * Writes a resource folder file by file from built-in tables and small generated assets.
 * writeResourceTree takes the names and counts from the game's own tables, makes the bytes through
 * the fixture writers and hands them to put, which creates the folders. Builders signal failure
 * with empty bytes, put turns those into false, and a running flag carries that to the result.
 * resourceTreeFiles walks the same name tables without writing, so a file added to one of the two
 * functions belongs in the other as well.
 */
#include "tools/writers/ResourceTree.h"

#include <filesystem>
#include <fstream>

#include "game/ai/PlayerAi.h"
#include "game/ball/BallLoad.h"
#include "game/cloth/ClothManager.h"
#include "game/core/StartupLoop.h"
#include "game/court/OfficialTables.h"
#include "game/effect/StartupFileList.h"
#include "game/lang/LanguageLoad.h"
#include "game/model/GearModel.h"
#include "game/player/MotionLoad.h"
#include "game/player/Player.h"
#include "game/player/PlayerLoad.h"
#include "game/sound/CriAu.h"
#include "effect/runtime/vkk_leaf.h"
#include "runtime/object/System.h"
#include "tools/writers/AnimFixture.h"
#include "tools/writers/ClothFixture.h"
#include "tools/writers/CueSheetWriter.h"
#include "tools/writers/EffectBuilder.h"
#include "tools/writers/LanguageTableWriter.h"
#include "tools/writers/MotionFileBuilder.h"
#include "tools/writers/SceneFixture.h"
#include "tools/writers/SkeletonFixture.h"
#include "tools/DdsWriter.h"

namespace testsupport {

namespace {

using Bytes = std::vector<uint8_t>;

// Writes one file under root, replacing what was there. A folder that can't be made is not
// reported by itself: the stream then fails to open and the result is false.
bool put(const std::string& root, const std::string& relative, const void* data, size_t size) {
    const std::filesystem::path path = std::filesystem::path(root) / relative;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}
// Refuses empty bytes, which is how the builders report failure, so no empty file is written in
// their place.
bool put(const std::string& root, const std::string& relative, const Bytes& bytes) {
    return !bytes.empty() && put(root, relative, bytes.data(), bytes.size());
}
bool put(const std::string& root, const std::string& relative, const std::string& text) {
    return put(root, relative, text.data(), text.size());
}

// "./resource/x" -> "resource/x".
std::string relative(const char* path) {
    // rfind with position 0 tests only the start of the string, so a path without the prefix comes
    // back unchanged.
    std::string p(path);
    return p.rfind("./", 0) == 0 ? p.substr(2) : p;
}

// One leaf of one branch, alive until the trunk ends at frame 10: the
// effect starts, runs and ends.
Bytes shortEffect() {
    const effectbuilder::Block block = effectbuilder::endingEffect(10.0f);
    return Bytes(block.data(), block.data() + block.size());
}

Bytes emptyResources() {
    const effectbuilder::Block block = effectbuilder::noResources();
    return Bytes(block.data(), block.data() + block.size());
}

Bytes ballModel() {
    skeletonfixture::Scene scene;
    scene.name = "G_ball_all_QE";
    scene.skeletons.push_back({"ball", 0, {{"root"}}});
    _sSerial::_sSceneDatabase* db = skeletonfixture::build(scene);
    if (db == nullptr) return {};
    // Past the version the engine brings up on GL: no context needed.
    db->version = 0x04112905;
    // Written after the version is changed, because the file is made from the database as it
    // stands at this call.
    Bytes file = scenefixture::writeScene(db, "qfo", "G_ball_all_QE");
    db->unlink();
    return file;
}

Bytes animation() {
    vrl::AnimDatabase* db = animfixture::build(animfixture::motion({"root"}, 8));
    if (db == nullptr) return {};
    Bytes file = animfixture::write(db);
    db->unlink();
    return file;
}

}  // namespace

std::vector<std::string> resourceTreeFiles() {
    std::vector<std::string> files;
    for (const char* f : usrStartupLoadLoop::kPLAYER_FILE) files.push_back(f);
    // These names carry no "./" of their own; it is added so that the list has one form. The
    // writer passes them to put as they are.
    for (const char* f : player_ai::l_strDBFile_) files.push_back(std::string("./") + f);
    for (const char* f : {mt_player::l_strFileName, mt_ball::l_strFileName, mt_morph::l_strFileName,
                          mt_trophy::l_strFileName, umpire::l_strMotionFile, ballperson::l_strMotionFile})
        files.push_back(f);
    for (long c = 0; c < playerload::kCHARAS; ++c) files.push_back(player_model::getName(c, 0, false));
    for (const char* f : g_startup_file_list) files.push_back(f);
    for (const char* f : CLanguageLoad::kFILES) files.push_back(f);
    files.push_back(ballload::kFILE);
    files.push_back(clothload::kFILE);
    for (const char* f : g_filename) files.push_back(f);
    return files;
}

bool writeResourceTree(const std::string& root) {
    // Started once and left running, as the tests do.
    if (pelorin::System::_nInstance == 0) pelorin::System::initializeSystem(0);
    // Once ok is false, the && skips the later writes along with the data made in their arguments.
    // Files written before that stay on disk.
    bool ok = true;
    // The player database files: images of the built-in tables, so the
    // game plays as it would without them.
    const std::pair<const void*, unsigned long> tables[usrStartupLoadLoop::kPLAYER_FILES] = {
        {player::aSwingData, player::kSWING_TABLE_SIZE},         {player::aSwingData_old, player::kSWING_TABLE_SIZE},
        {player::aSwingIKInfo, player::kSWING_IK_TABLE_SIZE},    {player::aPlayerData, player::kROSTER_TABLE_SIZE},
        {player::aPlaystyleData, player::kPLAYSTYLE_TABLE_SIZE}};
    // Table i is written under file name i, so the order of the rows above must follow
    // kPLAYER_FILE.
    for (int i = 0; i < usrStartupLoadLoop::kPLAYER_FILES; ++i)
        ok = ok && put(root, relative(usrStartupLoadLoop::kPLAYER_FILE[i]), tables[i].first, tables[i].second);
    // The AI tuning files: images of the built-in tables.
    for (long n = 0; n < player_ai::kDB_FILES; ++n)
        ok = ok && put(root, player_ai::l_strDBFile_[n], player_ai::l_paCharaData[n], player_ai::l_aCharaSize[n]);
    // The packed motion files and the characters' base models.
    ok = ok && put(root, relative(mt_player::l_strFileName), motionfile::pack(motionfile::playerSet(mt_player::kCOUNT)));
    ok = ok && put(root, relative(mt_ball::l_strFileName), motionfile::pack(motionfile::standSet(mt_ball::kCOUNT)));
    ok = ok && put(root, relative(mt_morph::l_strFileName), motionfile::pack(motionfile::standSet(mt_morph::kCOUNT)));
    ok = ok && put(root, relative(mt_trophy::l_strFileName), motionfile::pack(motionfile::standSet(mt_trophy::kCOUNT)));
    ok = ok && put(root, relative(umpire::l_strMotionFile), motionfile::pack(motionfile::standSet(umpire::kCOUNT)));
    ok = ok && put(root, relative(ballperson::l_strMotionFile), motionfile::pack(motionfile::standSet(ballperson::kCOUNT)));
    // Made once, as every character gets the same skeleton.
    const Bytes model = motionfile::playerModel();
    for (long c = 0; c < playerload::kCHARAS; ++c) ok = ok && put(root, relative(player_model::getName(c, 0, false).c_str()), model);

    // The texel count must match the size: 4 * 4 is 16, all opaque white.
    const Bytes texture = ddswriter::write(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    const Bytes effect = shortEffect();
    const Bytes resources = emptyResources();
    const Bytes anim = animation();
    // The list position decides the content: the first ten are textures, then the animation test
    // comes before the effect pair test, and what neither claims gets the empty resources block.
    for (int n = 0; n < kSTARTUP_FILE_COUNT; ++n) {
        const std::string path = relative(g_startup_file_list[n]);
        if (n < 10) ok = ok && put(root, path, texture);
        else if (isStartupAnimation(n)) ok = ok && put(root, path, anim);
        else ok = ok && put(root, path, isStartupEffectPair(n) ? effect : resources);
    }

    for (unsigned long row = 0; row < CLanguageLoad::kROWS; ++row)
        ok = ok && put(root, relative(CLanguageLoad::kFILES[row]), LanguageTable("ROW").bytes());

    ok = ok && put(root, relative(ballload::kFILE), ballModel());
    ok = ok && put(root, relative(clothload::kFILE),
                   clothfixture::writeTargets({clothfixture::gridMesh("clothTarget_Spine_M1_N_Shape", 3, 3)}));
    // Each sheet with the cues the game names in it, a frame each.
    for (int i = 0; i < kCUE_SHEETS; ++i) {
        // Sheet i takes its names from row i of g_strSe_name, their number from g_seNameCount[i]
        // and its path from g_filename[i], so the three tables must keep the same order.
        std::vector<cuesheet::CueSpec> cues;
        for (int32_t c = 0; c < g_seNameCount[i]; ++c) cues.push_back({g_strSe_name[i][c], 1});
        ok = ok && put(root, relative(g_filename[i]), cuesheet::write(cues));
    }
    return ok;
}

}  // namespace testsupport
