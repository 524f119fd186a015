// Built-in contents of the swing, swing IK, roster and play-style tables,
// used until the database files replace them at start-up.
//
// Given data: swing records 0, 5, 34, 315, 330 and the end record 399, IK
// record 0, the roster's names, backhand styles and hands, play style 0.
// AUTHORED data (marked below; README "Authored game data"): every other
// swing record, from the stroke family of its motion's name; the other IK
// records as copies of record 0; the roster's modifiers; play styles 1..61.
#include <cstring>
#include <string>
#include <vector>

#include "game/player/MotionLoad.h"
#include "game/player/Player.h"

namespace {

using _sSerial::_sVector3d;

// The character tokens of motion names, by character 0..11.
const char* const kCHARA_TOKEN[12] = {"VNL", "KBK", "MRV", "TSK", "GLF", "PRK",
                                      "STL", "JVN", "OBL", "WSK", "CLV", "BRM"};

std::string motionName(long id) {
    std::string s = mt_player::l_aMotionBinInfo[id].name;
    const size_t dot = s.find('.');
    if (dot != std::string::npos) s.resize(dot);
    return s;
}

void setName(char (&out)[32], const std::string& name) {
    std::memset(out, 0, sizeof out);
    std::strncpy(out, name.c_str(), sizeof out - 1);
}

// Record 0's places (given).
void placesOfRecord0(tnsSwingData& r) {
    r.avImpactOfs[0] = {-21.22f, 4.19f, 5.06f};
    r.avImpactOfs[1] = {-18.52f, 4.19f, 4.42f};
    r.avImpactOfs[2] = {-13.4f, 4.19f, 2.98f};
    r.avReachBase[0] = {-15.21f, 11.02f, 2.11f};
    r.avReachBase[1] = {-12.51f, 11.02f, 1.48f};
    r.avReachBase[2] = {-7.39f, 11.02f, 0.04f};
    r.vReach = {10.0f, 12.0f, 8.0f};
    r.fTurn_limit = 15.0f;
    r.fStart_speed = 0.65f;
    r.fMax_speed = 1.5f;
    r.fLearn = 3.2f;
}

struct Telling {
    long index;
    int32_t entry[3];
    int32_t impact, end;
    float height, grav, gain;
    int32_t rank;
    uint32_t flag, sound;
    float voice;
};
// The three stroke kinds' given records: top spin (0), slice (5), volley (34).
const Telling kTOP = {0, {0, 15, 30}, 50, 68, 13.5f, -2.0f, 0.4f, 2, 0x20102425, 0, 0.0f};
const Telling kSLICE = {5, {0, 7, 14}, 51, 65, 12.5f, 2.0f, 0.65f, 1, 0x20202422, 0, 0.0f};
const Telling kVOLLEY = {34, {0, 11, 18}, 39, 112, 20.0f, -4.0f, 0.1f, 5, 0x18402463, 0x18, 0.0f};
const Telling kCHARA_TOP = {315, {0, 5, 10}, 57, 75, 13.0f, -3.5f, 0.6f, 1, 0x20120425, 0x23, 0.9f};

void apply(tnsSwingData& r, const Telling& t) {
    for (int i = 0; i < 3; ++i) r.alEntryFrame[i] = t.entry[i];
    r.slImpactFrame = t.impact;
    r.slEndFrame = t.end;
    r.fHeight = t.height;
    r.fGrav = t.grav;
    r.fPower_gain = t.gain;
    r.slRank = t.rank;
    r.ulFlag = t.flag;
    r.ulSoundFlag = t.sound;
    r.fVoice_power = t.voice;
}

// Tokens of a motion name: author, family, ..., author.
std::vector<std::string> tokens(const std::string& name) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= name.size()) {
        const size_t next = name.find('_', at);
        out.push_back(name.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return out;
}

long charaOfToken(const std::string& t) {
    for (long c = 0; c < 12; ++c)
        if (t == kCHARA_TOKEN[c]) return c;
    return -1;
}

// AUTHORED: a swing record from its motion's name.
void authorSwing(tnsSwingData& r, long motion) {
    const std::string name = motionName(motion);
    const std::vector<std::string> t = tokens(name);
    std::string family = t.size() > 1 ? t[1] : "";
    if (family == "RUN" && t.size() > 2) family = t[2];
    placesOfRecord0(r);
    const bool slice = family == "SL" || family == "CSL" || family == "RESL";
    const bool volley = family == "VO" || family == "CVO" || family == "WVO" || family == "MVO" || family == "DV";
    const bool smash = family == "SM" || family == "JSM" || family == "RESM";
    apply(r, slice ? kSLICE : (volley || smash) ? kVOLLEY : kTOP);
    if (smash) r.ulFlag |= 0x1000000;
    // Higher classes meet the ball higher.
    for (const std::string& k : t)
        if (k.size() == 2 && k[0] == 'H' && k[1] >= '1' && k[1] <= '6')
            for (_sVector3d& v : r.avImpactOfs) v.y = 4.19f + 3.0f * static_cast<float>(k[1] - '1');
    r.fBall_high = slice ? 0.0f : 0.5f;
    // A character's own stroke: that character's (KING takes STL's, DUKE
    // STL's and BRM's).
    for (const std::string& k : t) {
        const long c = charaOfToken(k);
        if (c < 0) continue;
        r.ulChara_mask = 1u << c;
        if (c == 6) r.ulChara_mask |= (1u << 13) | (1u << 14);
        if (c == 11) r.ulChara_mask |= 1u << 14;
    }
}

// The stroke cell of a character record ("TP_C0_H1"), empty for others.
std::string cellOf(const std::string& name) {
    const std::vector<std::string> t = tokens(name);
    if (t.size() != 6 || charaOfToken(t[4]) < 0) return {};
    return t[1] + "_" + t[2] + "_" + t[3];
}

void buildSwing(tnsSwingData* table) {
    for (long i = 0; i < player::kSWING_RECORDS; ++i) table[i] = tnsSwingData{};
    // Which motion each record plays: given for 0, 5, 34/121 (361), 77/161
    // (375), 315 and 330; AUTHORED otherwise: the character strokes 176..343
    // as records 231..398 (which puts 260 at 315 and 275 at 330), the rest in
    // rising order.
    long motion[player::kSWING_RECORDS - 1];
    bool fixed[player::kSWING_RECORDS - 1] = {};
    bool used[442] = {};
    auto fix = [&](long record, long id) {
        motion[record] = id;
        fixed[record] = true;
        used[id] = true;
    };
    fix(0, 45);
    fix(5, 60);
    fix(34, 361);
    fix(121, 361);
    fix(77, 375);
    fix(161, 375);
    for (long id = 176; id <= 343; ++id) fix(231 + id - 176, id);
    long next = 45;
    for (long i = 0; i < player::kSWING_RECORDS - 1; ++i) {
        if (fixed[i]) continue;
        while (used[next]) ++next;
        motion[i] = next;
        used[next] = true;
    }
    for (long i = 0; i < player::kSWING_RECORDS - 1; ++i) {
        tnsSwingData& r = table[i];
        r.slMotion = static_cast<int32_t>(motion[i]);
        setName(r.name, motionName(motion[i]));
        authorSwing(r, motion[i]);
        r.fReserved0 = 70.0f + 10.0f * static_cast<float>(i % 5);
        r.slReserved1 = r.fGrav < 0.0f ? 1 : -1;
    }
    // Given records.
    apply(table[0], kTOP);
    placesOfRecord0(table[0]);
    table[0].ulChara_mask = 0;
    apply(table[5], kSLICE);
    apply(table[34], kVOLLEY);
    apply(table[121], kVOLLEY);
    apply(table[315], kCHARA_TOP);
    apply(table[330], kCHARA_TOP);
    table[330].slImpactFrame = 59;
    // Links: the fifteen STL top-spin records 315..329 define 1..15, the six
    // CLV records 378..383 define 16..21; every character record of the same
    // stroke cell uses the definer's id.
    std::string cells[32];
    for (long i = 315; i <= 329; ++i) table[i].slLinkId = static_cast<int32_t>(i - 314);
    for (long i = 378; i <= 383; ++i) table[i].slLinkId = static_cast<int32_t>(i - 362);
    for (long i = 0; i < player::kSWING_RECORDS - 1; ++i)
        if (table[i].slLinkId != 0) cells[table[i].slLinkId] = cellOf(table[i].name);
    for (long i = 0; i < player::kSWING_RECORDS - 1; ++i) {
        const std::string cell = cellOf(table[i].name);
        if (cell.empty()) continue;
        for (int k = 1; k < 32; ++k)
            if (cells[k] == cell) table[i].slLinkUse = k;
    }
    // The end record.
    tnsSwingData& end = table[player::kSWING_RECORDS - 1];
    setName(end.name, "end");
    end.slMotion = -1;
}

void buildIK(tnsSwingIKInfo* table) {
    tnsSwingIKInfo r{};
    r.alIKCatch[0] = 19;
    r.alIKCatch[1] = 84;
    r.avIKHand[0] = {-11.86f, 0.0f, 1.96f};
    r.avIKHand[1] = {-9.16f, 0.0f, 1.33f};
    r.avIKHand[2] = {-4.05f, 0.0f, -0.11f};
    r.vIKRacket = {-2.57f, 0.0f, -0.95f};
    r.fIKMaxX = 2.5f;
    r.fIKMaxY = 1.0f;
    r.fIKMaxZ = 0.5f;
    r.fIKMinX = -1.5f;
    r.fIKMinY = -3.0f;
    r.fIKMinZ = -0.5f;
    r.vReserved0 = {10.0f, 10.0f, 10.0f};
    r.vReserved1 = {-10.0f, -10.0f, -10.0f};
    r.fIKScaleMax = 1.3f;
    r.fIKScaleMin = 0.8f;
    const int32_t windows[6][4] = {{21, 49, 55, 71}, {21, 39, 50, 78}, {40, 50, 51, 55},
                                   {0, 40, 50, 78},  {33, 49, 51, 60}, {0, 0, 50, 78}};
    int32_t* curves[6] = {r.alIKCurveShift, r.alIKCurveShiftY, r.alIKCurveArm,
                          r.alIKCurveChest, r.alIKCurveWrist,  r.alIKCurveScale};
    for (int c = 0; c < 6; ++c) std::memcpy(curves[c], windows[c], sizeof windows[c]);
    // AUTHORED: every record as record 0.
    for (long i = 0; i < player::kSWING_RECORDS; ++i) table[i] = r;
}

// AUTHORED: play styles 1..61 vary style 0 (given) in the spin, vertical
// speed and miss modifiers.
void buildPlaystyles(float (*rows)[tnsPlayerData::kMODIFIERS]) {
    for (long s = 0; s < player::kPLAYSTYLES; ++s) {
        float* m = rows[s];
        for (int i = 0; i < tnsPlayerData::kMODIFIERS; ++i) m[i] = 0.0f;
        m[11] = m[12] = -1.0f;
        m[27] = -0.2f;
        m[29] = 0.5f;
        m[30] = -2.0f;
        if (s == 0) continue;
        m[0] = m[1] = 0.05f * static_cast<float>(s % 5 - 2);
        m[2] = m[3] = 0.05f * static_cast<float>(s % 3 - 1);
        m[10] = 1.0f;
        for (int i = 13; i <= 16; ++i) m[i] = 0.1f * static_cast<float>(s % 4);
    }
}

void buildRoster(tnsPlayerData* table, const float (*styles)[tnsPlayerData::kMODIFIERS]) {
    struct Row {
        const char* name;
        int32_t back, hand;
    };
    const Row rows[player::kROSTER] = {
        {"Caelen Vantrell(CHE)", 0, 1},    {"Morik Kobrisk(USA)", 1, 1},      {"Tessan Morvo(ESP)", 1, -1},
        {"Esdrin Teskaviron(ARG)", 1, 1},  {"Bexo Gullfen(GBR)", 0, 1},       {"Kael Pruk(GER)", 0, 1},
        {"Ulric Strell(USA)", 0, 1},       {"Dovran Javorne(AUS)", 1, 1},     {"Petrin Obrel(HRY)", 1, 1},
        {"Gavro Wisk(USA)", 0, 1},         {"Ilan Beno Calvanto(ESP)", 1, 1}, {"Quillon Bremoulin(FRA)", 1, 1},
        {"EDIT MEN", 0, 1},                {"KING", 0, 1},                    {"DUKE", 0, -1},
    };
    for (long c = 0; c < player::kROSTER; ++c) {
        tnsPlayerData& r = table[c];
        r = tnsPlayerData{};
        setName(r.name, rows[c].name);
        r.slNumber = c < 12 ? static_cast<int32_t>(c) : 0;
        r.slStyle_back = rows[c].back;
        r.slHand = rows[c].hand;
        // AUTHORED: the character's own play style as its modifiers; the
        // last reserved word.
        std::memcpy(r.modifiers(), styles[c + 1], sizeof(float) * tnsPlayerData::kMODIFIERS);
        r.alReserved[2] = static_cast<int32_t>((c + 1) % 3);
    }
}

}  // namespace

tnsSwingData player::aSwingData[kSWING_RECORDS];
tnsSwingData player::aSwingData_old[kSWING_RECORDS];
tnsSwingIKInfo player::aSwingIKInfo[kSWING_RECORDS];
tnsPlayerData player::aPlayerData[kROSTER];
float player::aPlaystyleData[kPLAYSTYLES][tnsPlayerData::kMODIFIERS];

// Fills the built-in tables once, before main.
namespace {
const bool kBuilt = [] {
    buildSwing(player::aSwingData);
    player::linkHeights(player::aSwingData, player::kSWING_RECORDS);
    std::memcpy(player::aSwingData_old, player::aSwingData, sizeof player::aSwingData);
    buildIK(player::aSwingIKInfo);
    buildPlaystyles(player::aPlaystyleData);
    buildRoster(player::aPlayerData, player::aPlaystyleData);
    return true;
}();
}  // namespace
