#include "tools/writers/EffectTree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "effect/draw/DalventTextTable.h"
#include "effect/draw/VelkoraCameraResource.h"
#include "effect/runtime/vkk_leaf.h"
#include "game/effect/StartupFileList.h"
#include "game/lang/LanguageLoad.h"
#include "game/lang/LanguageReplaceManager.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/System.h"
#include "tools/writers/SceneFixture.h"

namespace effecttree {

namespace {

using effectbuilder::Param;

// Module ids: the material colour (one colour) and the easy text box.
constexpr uint32_t kMOM_COLOR = 200;
constexpr uint32_t kMOM_TEXT_BOX = 1002;

// The credit caption's entry.
constexpr int kCREDIT = 66;

// The screen the layouts are made for, in pixels; the screen pass and its
// cameras (wide and 4:3, both the same plain projection).
constexpr uint8_t kSCREEN_PASS = 1;
constexpr float kWIDTH = 640.0f;
constexpr float kHEIGHT = 480.0f;

Slot row(long r) { return Slot{r, nullptr, 0}; }
Slot named(const char* name, uint32_t count) { return Slot{-1, name, count}; }

// What the screens ask of an entry beyond one trunk that runs and no text.
struct Ask {
    int entry;
    int trunks;
    float end;
    std::vector<Slot> slots;
};

// The start-up notice and the two logos end by themselves: their screens
// wait for it. The hit marks are played again on every hit and must end.
const Ask kASKS[] = {
    {12, 1, 120.0f, {}},                                        // start-up notice
    {14, 1, 150.0f, {named("I_ADV_vornlogo", 5)}},              // maker logo
    {16, 1, 150.0f, {}},                                        // middleware logo
    {26, 2, kRUNS, {row(15)}},                                  // ranking / demo board, singles and doubles
    {30, 1, kRUNS, {row(27)}},                                  // how to play captions
    {36, 1, kRUNS, {row(27)}},
    {48, 1, kRUNS, {row(17)}},                                  // player introduction
    {60, 1, kRUNS, {row(0), row(18)}},                          // character select
    {62, 3, kRUNS, {row(1)}},                                   // name entry board, cursor, gear colour panel
    {64, 3, kRUNS, {row(26)}},                                  // mode select
    {66, 1, kRUNS, {named("Credit", 3)}},                       // credit caption
    {72, 1, kRUNS, {row(10), row(19)}},                         // arcade panels
    {80, 4, kRUNS, {row(9), row(13), row(24), row(25)}},        // item get panels
    {88, 2, kRUNS, {}},                                         // continue / result plate
    {90, 2, kRUNS, {}},
    {94, 1, kRUNS, {row(7), row(28)}},                          // statistics boards
    {96, 1, kRUNS, {row(7), row(28)}},
    {98, 1, kRUNS, {named("Result_Prize", 21)}},
    {100, 5, kRUNS, {row(11), row(12), row(20), row(21), row(22)}},  // challenge menu
    {104, 1, kRUNS, {named("Result_Prize", 16), row(6)}},       // challenge result
    {106, 1, kRUNS, {named("Result_GameWindow", 1)}},           // challenge windows
    {108, 1, kRUNS, {row(8), row(23)}},
    {110, 1, kRUNS, {row(8), row(23)}},
    {114, 3, kRUNS, {row(16)}},                                 // score boards: centre and two plates
    {116, 1, kRUNS, {named("PlayersName", 2)}},                 // players' icons
    {118, 2, kRUNS, {}},                                        // serve gauges
    {122, 2, kRUNS, {}},                                        // live / exhibition captions
    {126, 1, kRUNS, {named("I_ADV_BossLv", 2)}},
    {128, 2, kRUNS, {}},
    {130, 2, kRUNS, {row(14)}},                                 // ending plate
    {136, 6, 30.0f, {}},                                        // hit and bounce marks
    {138, 6, 30.0f, {}},
    {140, 6, 30.0f, {}},
    {142, 6, 30.0f, {}},
    {226, 1, kRUNS, {row(31), row(35)}},                        // card windows
    {228, 1, kRUNS, {row(32), row(36)}},
    {230, 1, kRUNS, {row(29), row(33)}},
    {232, 1, kRUNS, {row(29), row(33)}},
    {234, 1, kRUNS, {row(30), row(34)}},
};

std::vector<Effect> makeEffects() {
    std::vector<Effect> out;
    for (int n = 0; n < kSTARTUP_FILE_COUNT; ++n) {
        if (!isStartupEffectPair(n)) continue;
        Effect e;
        e.entry = n;
        for (const Ask& a : kASKS)
            if (a.entry == n) {
                e.trunks = a.trunks;
                e.end = a.end;
                e.slots = a.slots;
            }
        out.push_back(e);
    }
    return out;
}

// A panel carries texts: an effect without any draws nothing, and the hit
// marks are drawn on the court, not on the screen.
bool hasPanel(const Effect& e, const std::vector<Text>& tables) {
    return !tables.empty() && (e.entry < 136 || e.entry > 142);
}

// A text line's height, and the panel's margin around its lines.
constexpr float kLINE = 24.0f;
constexpr float kPAD = 8.0f;

float linesOf(const std::vector<Text>& tables) {
    float n = 0.0f;
    for (const Text& t : tables) n += static_cast<float>(t.count > 0 ? t.count : 1);
    return n;
}

// A colour per effect, spread around the wheel, dark enough for white text.
void panelColour(int entry, float out[4]) {
    const float h = static_cast<float>((entry * 37) % 360) / 60.0f;
    const int i = static_cast<int>(h) % 6;
    const float f = h - static_cast<float>(static_cast<int>(h));
    const float v = 0.45f, s = 0.6f;
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const float rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    out[0] = rgb[i][0];
    out[1] = rgb[i][1];
    out[2] = rgb[i][2];
    out[3] = 0.85f;
}

void alwaysAlive(_vkdLeafControl& r) {
    r.flags = 0x1;
    r.lifeMin = r.lifeMax = r.duration = -1.0f;
    r.probability = 100.0f;
    r.countMin = 1.0f;
    r.countMax = -1.0f;
    r.nearSq = r.farSq = -1.0f;
}

effectbuilder::Mom mom(uint32_t id, Param param) {
    effectbuilder::Mom m;
    m.record.id = id;
    m.param = std::move(param);
    return m;
}

// Trunk t's rectangle: the trunks of one effect stacked down the screen.
struct Rect {
    float x0, y0, x1, y1;
};
Rect rectOf(int entry, int trunk, int trunks) {
    // The credit caption stays on every screen: a strip at the bottom.
    if (entry == kCREDIT) return {32.0f, kHEIGHT - 56.0f, kWIDTH - 32.0f, kHEIGHT - 16.0f};
    const float margin = 32.0f;
    const float h = (kHEIGHT - 2 * margin) / static_cast<float>(trunks > 0 ? trunks : 1);
    const float y0 = margin + h * static_cast<float>(trunk);
    return {margin, y0, kWIDTH - margin, y0 + h - 8.0f};
}

effectbuilder::Leaf panelLeaf(const Effect& e, Rect r) {
    effectbuilder::Leaf leaf;
    alwaysAlive(leaf.record);
    leaf.record.objectType = _vkkLeaf::kOBJECT_QUAD;
    // The camera's pixels about the centre, y up.
    leaf.record.quadX0 = r.x0 - kWIDTH / 2;
    leaf.record.quadY0 = kHEIGHT / 2 - r.y1;
    leaf.record.quadX1 = r.x1 - kWIDTH / 2;
    leaf.record.quadY1 = kHEIGHT / 2 - r.y0;
    leaf.resources[0] = {kTEXTURE_SLOT};
    float c[4];
    panelColour(e.entry, c);
    // The colour on the leaf colour, multiplied onto its white.
    Param p = Param().f32(c[0]).f32(c[1]).f32(c[2]).f32(c[3]).u32(0).u32(0);
    leaf.lists.emplace_back().moms.push_back(mom(kMOM_COLOR, std::move(p)));
    return leaf;
}

// A text box over table slot, its lines in the band of the rectangle.
effectbuilder::Leaf textLeaf(int32_t slot, Rect band) {
    effectbuilder::Leaf leaf;
    alwaysAlive(leaf.record);
    leaf.record.objectType = _vkkLeaf::kOBJECT_TEXT;
    leaf.resources[0] = {slot};
    Param head = Param()
                     .s32(0)   // the table's first text
                     .u32(0)   // font
                     .s32(0)   // horizontal
                     .s32(static_cast<int32_t>(band.x0) + 8)
                     .s32(static_cast<int32_t>(band.y0))
                     .s32(static_cast<int32_t>(band.x1 - band.x0) - 16)
                     .s32(static_cast<int32_t>(band.y1 - band.y0))
                     .f32(0.0f)    // z
                     .f32(1.0f)    // alpha
                     .f32(1.0f).f32(1.0f)
                     .f32(0.0f).f32(0.0f)
                     .s32(0)    // shadow
                     .s32(0)    // align left, top
                     .s32(0)    // no line-breaking rules
                     .s32(0);   // blend by multiplying
    // One palette colour, white at four corners.
    Param white;
    for (int j = 0; j < 4; ++j) white.u32(255).u32(255).u32(255);
    head.ref(Param().list({white}));
    leaf.lists.emplace_back().moms.push_back(mom(kMOM_TEXT_BOX, std::move(head)));
    return leaf;
}

// The texts of a table: every variable on a line of its own.
std::string linesOf(uint32_t count) {
    std::string s;
    for (uint32_t i = 0; i < count; ++i) {
        if (i != 0) s += "$N";
        s += "$[" + std::to_string(i) + "]";
    }
    return s;
}

effectbuilder::Bytes sceneOf(pelorin::Object* root, const char* name) {
    return scenefixture::writeScene(root, "qfo", name);
}

effectbuilder::Bytes textureFile(uint32_t version) {
    scenefixture::SceneOptions o;
    o.version = version;
    o.shapes = false;
    o.skeleton = false;
    o.translucent = false;
    o.parameters = false;
    _sSerial::_sSceneDatabase* db = scenefixture::buildScene(o);
    if (db == nullptr) return {};
    effectbuilder::Bytes out = sceneOf(db, "panel");
    db->unlink();
    return out;
}

effectbuilder::Bytes tableFile(const Text& t) {
    auto* table = pelorin::createObject<DalventTextTable>();
    if (table == nullptr) return {};
    table->_strName.set(t.keyword.c_str());
    table->setVectorSize(1);
    table->setDalventText(0, dalvent_text_table_pelorin::DalventText{0, pelorin::String(linesOf(t.count).c_str())});
    effectbuilder::Bytes out = sceneOf(table, t.keyword.c_str());
    table->unlink();
    return out;
}

// The screen pass's camera: a plain projection of the pass's viewport, in
// pixels about its centre, y up.
effectbuilder::Bytes cameraFile(const char* name) {
    auto* camera = pelorin::createObject<VelkoraCameraResource>();
    if (camera == nullptr) return {};
    camera->_cameraID = kSCREEN_PASS;
    camera->_position = {0.0f, 0.0f, 10.0f};
    camera->_target = {0.0f, 0.0f, 0.0f};
    camera->_upVector = {0.0f, 1.0f, 0.0f};
    camera->_fNear = 1.0f;
    camera->_fFar = 100.0f;
    camera->_bPerspective = false;
    camera->_width = static_cast<uint32_t>(kWIDTH);
    camera->_height = static_cast<uint32_t>(kHEIGHT);
    effectbuilder::Bytes out = sceneOf(camera, name);
    camera->unlink();
    return out;
}

std::string relative(const char* path) {
    std::string p(path);
    return p.rfind("./", 0) == 0 ? p.substr(2) : p;
}

bool put(const std::string& root, const std::string& rel, const effectbuilder::Block& block) {
    const std::filesystem::path path = std::filesystem::path(root) / rel;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    return static_cast<bool>(out) && block.size() != 0;
}

}  // namespace

int32_t cameraSlot(size_t tables) { return kTEXTURE_SLOT + 1 + static_cast<int32_t>(tables); }

const std::vector<Effect>& effects() {
    static const std::vector<Effect> all = makeEffects();
    return all;
}

const Effect* effect(int entry) {
    for (const Effect& e : effects())
        if (e.entry == entry) return &e;
    return nullptr;
}

Rows rowsOf(const std::string& root) {
    Rows rows(CLanguageLoad::kROWS);
    for (unsigned long r = 0; r < CLanguageLoad::kROWS; ++r) {
        std::ifstream in(std::filesystem::path(root) / relative(CLanguageLoad::kFILES[r]), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        CLanguageReplaceData data;
        if (bytes.empty() || !CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(), &data, false)) continue;
        rows[r] = {data.keyword, static_cast<uint32_t>(data.defaults.size())};
    }
    return rows;
}

std::vector<Text> texts(const Effect& e, const Rows& rows) {
    std::vector<Text> out;
    for (const Slot& s : e.slots) {
        Text t;
        if (s.name != nullptr) {
            t = {s.name, s.count};
        } else if (s.row >= 0 && static_cast<size_t>(s.row) < rows.size()) {
            t = rows[static_cast<size_t>(s.row)];
        }
        if (t.keyword.empty()) continue;
        // Two rows of one table name are one table: the first stays.
        bool seen = false;
        for (const Text& o : out) seen = seen || o.keyword == t.keyword;
        if (!seen) out.push_back(t);
    }
    return out;
}

effectbuilder::Block data(const Effect& e, const Rows& rows) {
    const std::vector<Text> tables = texts(e, rows);
    effectbuilder::Data d;
    for (int t = 0; t < e.trunks; ++t) {
        effectbuilder::Trunk& trunk = d.trunks.emplace_back().emplace();
        trunk.record.end = e.end;
        Rect r = rectOf(e.entry, t, e.trunks);
        r.y1 = std::min(r.y1, r.y0 + linesOf(tables) * kLINE + kPAD);

        effectbuilder::Branch& base = trunk.branches.emplace_back();
        base.record.flags = 0x1;  // starts with the trunk
        base.record.id = kBASE_BRANCH;
        base.record.end = -1.0f;
        if (hasPanel(e, tables)) {
            // Drawn on the screen pass, through its camera.
            effectbuilder::Leaf& env = base.leaves.emplace_back();
            alwaysAlive(env.record);
            env.record.objectType = _vkkLeaf::kOBJECT_ENVIRONMENT;
            env.resources[0] = {cameraSlot(tables.size())};
            base.leaves.push_back(panelLeaf(e, r));
        } else {
            // A trunk counts as ended once the leaves it ran are gone:
            // without one it would never end.
            effectbuilder::Leaf& mark = base.leaves.emplace_back();
            alwaysAlive(mark.record);
            mark.record.objectType = _vkkLeaf::kOBJECT_MOTION;
        }
        // Each table a band of its lines, down the panel.
        float y0 = r.y0 + kPAD / 2;
        for (size_t i = 0; i < tables.size(); ++i) {
            const float y1 = y0 + kLINE * static_cast<float>(tables[i].count > 0 ? tables[i].count : 1);
            base.leaves.push_back(textLeaf(static_cast<int32_t>(kTEXTURE_SLOT + 1 + i), {r.x0, y0, r.x1, y1}));
            y0 = y1;
        }

        for (int32_t id = 0; id < kBRANCH_IDS; ++id) {
            effectbuilder::Branch& b = trunk.branches.emplace_back();
            b.record.id = id;
            b.record.end = -1.0f;
        }
    }
    return effectbuilder::build(d);
}

effectbuilder::Block resources(const Effect& e, const Rows& rows, uint32_t version) {
    // The scene files are object streams.
    if (pelorin::System::_nInstance == 0) pelorin::System::initializeSystem(0);
    effectbuilder::Resources res;
    effectbuilder::Resource& texture = res.entries.emplace_back();
    texture.chunk = textureFile(version);
    // Virtual ids count from 1, in slot order.
    texture.virtualId = kTEXTURE_SLOT + 1;
    int32_t slot = kTEXTURE_SLOT + 1;
    for (const Text& t : texts(e, rows)) {
        effectbuilder::Resource& table = res.entries.emplace_back();
        table.chunk = tableFile(t);
        table.virtualId = ++slot;
    }
    for (const char* name : {"screen_wide", "screen_normal"}) {
        effectbuilder::Resource& camera = res.entries.emplace_back();
        camera.chunk = cameraFile(name);
        camera.virtualId = ++slot;
    }
    // A file that could not be made leaves no block to write.
    for (const effectbuilder::Resource& r : res.entries)
        if (r.chunk->empty()) return effectbuilder::Block();
    return effectbuilder::build(res);
}

bool write(const std::string& root, std::vector<std::string>* files, uint32_t version) {
    const Rows rows = rowsOf(root);
    bool ok = true;
    for (const Effect& e : effects()) {
        const std::string vkd = relative(g_startup_file_list[e.entry]);
        const std::string vkr = relative(g_startup_file_list[e.entry + 1]);
        ok = put(root, vkd, data(e, rows)) && ok;
        ok = put(root, vkr, resources(e, rows, version)) && ok;
        if (files != nullptr) {
            files->push_back(vkd);
            files->push_back(vkr);
        }
    }
    return ok;
}

}  // namespace effecttree
