/*
 * Turns the state of the match into what a crowd of flat quads shows and what is heard from it.
 * make() first chooses a variant for each billboard group from the camera and then rewrites the
 * index buffers, while draw() adds the block models to the scene. exec() runs once a frame: it
 * advances the texture animation, then the cheer timers. The two halves meet in setKansei_span(),
 * which re-arms the cheer timer and starts the animation, and in the flags animRunning and
 * animStopping, which decide whether the phases of the groups move at all.
 */
#include "game/court/Audience2DManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/sound/Sound.h"
#include "sceneframe/Material.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Camera.h"
#include "src/scene/Random.h"
#include "src/serial/Geometry.h"
#include "src/serial/State.h"
#include "src/system/ArcadeManager.h"

namespace {

constexpr float kRAD2DEG = 57.29578f;
constexpr float kPI = 3.14159265358979f;

// Frame tables: [group][speed - 1].
const int8_t kREADY_SLOW0[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9};
const int8_t kREADY_SLOW1[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9};
const int8_t kREADY_SLOW2[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9};
const int8_t kREADY_NORMAL0[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9};
const int8_t kREADY_NORMAL1[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9};
const int8_t kREADY_NORMAL2[] = {0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9};
const int8_t kREADY_FAST0[] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const int8_t kREADY_FAST1[] = {0, 0, 1, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9};
const int8_t kREADY_FAST2[] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
// The loop tables climb from 10 to 20 and come back down, so wrapping to entry 0, which is 10,
// shows no jump.
const int8_t kLOOP_SLOW[] = {10, 10, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15, 16, 16,
                             16, 17, 17, 17, 18, 18, 18, 19, 19, 19, 20, 20, 20, 19, 19, 19, 18, 18, 18, 17,
                             17, 17, 16, 16, 16, 15, 15, 15, 14, 14, 14, 13, 13, 13, 12, 12, 12, 11, 11, 11};
const int8_t kLOOP_NORMAL0[] = {10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19,
                                20, 20, 19, 19, 18, 18, 17, 17, 16, 16, 15, 15, 14, 14, 13, 13, 12, 12, 11, 11};
const int8_t kLOOP_NORMAL1[] = {10, 10, 11, 11, 11, 12, 12, 13, 13, 13, 14, 14, 15, 15, 15, 16, 16, 17,
                                17, 17, 18, 18, 19, 19, 19, 20, 20, 20, 19, 19, 19, 18, 18, 17, 17, 17,
                                16, 16, 15, 15, 15, 14, 14, 13, 13, 13, 12, 12, 11, 11, 11, 10};
const int8_t kLOOP_NORMAL2[] = {10, 10, 11, 11, 12, 12, 12, 13, 13, 14, 14, 14, 15, 15, 16, 16, 16,
                                17, 17, 18, 18, 18, 19, 19, 20, 20, 20, 19, 19, 18, 18, 18, 17, 17,
                                16, 16, 16, 15, 15, 14, 14, 14, 13, 13, 12, 12, 12, 11, 11, 10};
const int8_t kLOOP_FAST0[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11};
const int8_t kLOOP_FAST1[] = {10, 10, 11, 12, 12, 13, 14, 14, 15, 16, 16, 17, 18, 18, 19,
                              20, 20, 19, 18, 18, 17, 16, 16, 15, 14, 14, 13, 12, 12, 11};
const int8_t kLOOP_FAST2[] = {10, 11, 11, 12, 13, 13, 14, 15, 15, 16, 17, 17, 18, 19, 19,
                              20, 19, 19, 18, 17, 17, 16, 15, 15, 14, 13, 13, 12, 11, 11};

// The counter indexes frames directly and moves by one a call, so length is also the duration of
// the table in calls.
struct Table {
    const int8_t* frames;
    int32_t length;
};
// sizeof equals the entry count because an entry is one byte; a wider element type would need a
// division here.
#define TABLE(t) {t, static_cast<int32_t>(sizeof(t))}
const Table kREADY[3][3] = {{TABLE(kREADY_SLOW0), TABLE(kREADY_NORMAL0), TABLE(kREADY_FAST0)},
                            {TABLE(kREADY_SLOW1), TABLE(kREADY_NORMAL1), TABLE(kREADY_FAST1)},
                            {TABLE(kREADY_SLOW2), TABLE(kREADY_NORMAL2), TABLE(kREADY_FAST2)}};
// The slow loop is shared by all groups. They still drift apart, because their slow ready tables
// last 29, 28 and 22 calls and so they enter the loop at different times.
const Table kLOOP[3][3] = {{TABLE(kLOOP_SLOW), TABLE(kLOOP_NORMAL0), TABLE(kLOOP_FAST0)},
                           {TABLE(kLOOP_SLOW), TABLE(kLOOP_NORMAL1), TABLE(kLOOP_FAST1)},
                           {TABLE(kLOOP_SLOW), TABLE(kLOOP_NORMAL2), TABLE(kLOOP_FAST2)}};
#undef TABLE

// Speeds 1 to 3 map to columns 0 to 2. Speed 0 has no table, and the null result becomes length 0
// and frame 0 in the callers.
const Table* tableOf(const Table (&t)[3][3], int32_t group, int32_t speed) {
    if (group < 0 || group > 2 || speed < 1 || speed > 3) return nullptr;
    return &t[group][speed - 1];
}

int32_t entryOf(const Table* t, int32_t counter) {
    return t != nullptr && counter >= 0 && counter < t->length ? t->frames[counter] : 0;
}

uint32_t r16() { return _sRandom::getRandMT_U32() & 0xFFFFu; }
uint32_t rand32() { return _sRandom::getRandMT_U32(); }

// Without a game or field the stage is -1, which stageLevel() passes through with the level
// unchanged.
long currentStage() { return g_pTennis != nullptr && g_pTennis->pField_ != nullptr ? g_pTennis->pField_->stage : -1; }

// Expects x and z of a unit vector: acos of x gives 0 to 180 degrees and the sign of z picks the
// half. So (0, 1) is 90, (0, -1) is -90, and a zero vector also gives 90.
float degreesOf(float x, float z) {
    // Outside data may hold any float; acos takes only -1..1.
    const float c = std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 1.0f;
    const float a = std::acos(c) * kRAD2DEG;
    return z < 0.0f ? -a : a;
}

}  // namespace

CAudience2DManager::CAudience2DManager()
    : cheerTimer(0),
      shoutTimer(0),
      cheerFrame(0),
      cheerVariant(0),
      cheerSide(0),
      emotionLevel(0),
      cheerKind(0),
      blockDatabases{},
      animDatabase(nullptr),
      animRunning(0),
      animStopping(0),
      groupPhase{},
      groupSpeed{},
      groupCounter{},
      groupFrame{},
      groupReadyLength{},
      groupLoopLength{},
      blockCount(0),
      viewCamera(nullptr),
      blockObjects{},
      crowdLevel(0),
      standObject(nullptr),
      appendix{},
      appendixCount{},
      billboardVariant{} {}

// Resets the numbers but touches no material: the textures last set stay on the models until
// attachBillbordTextureAnim() runs again.
void CAudience2DManager::clearGroups() {
    animRunning = 0;
    animStopping = 0;
    for (int g = 0; g < kGROUPS; ++g) {
        groupPhase[g] = PHASE_READY;
        groupSpeed[g] = SPEED_STILL;
        groupCounter[g] = 0;
        groupFrame[g] = 0;
        groupReadyLength[g] = 0;
        groupLoopLength[g] = 0;
    }
}

void CAudience2DManager::init() {
    clearGroups();
    initKansei();
}

// Leaves the model pointers, the counts and the cheer timers as they are.
void CAudience2DManager::finish() { clearGroups(); }

// Calc must come before Exec, which reads the variants it stores. With resetVariants set, Exec
// replaces those choices with variant 0, so no group is hidden.
void CAudience2DManager::make(bool resetVariants, unsigned long level) {
    crowdLevel = static_cast<uint32_t>(level);
    if (crowdLevel == kLEVEL_NONE) return;
    attachBillbordVertexDeclaration_Calc();
    attachBillbordVertexDeclaration_Exec(resetVariants);
}

void CAudience2DManager::exec() {
    if (animRunning != 0 || animStopping != 0) attachBillbordTextureAnim();
    execKansei();
}

// The result is fed back in on the next draw, so each chain must end in a level that maps to
// itself. On stage 3, level 1 draws as 2, then as 4, and stays at 4.
uint32_t CAudience2DManager::stageLevel(long stage, uint32_t level) {
    switch (stage) {
        case 0:
            return level == 1 ? 2 : level == 2 ? 3 : level;
        case 1:
            return level == 1 ? 2 : level == 2 ? 4 : level;
        case 3:
        case 4:
        case 5:
        case 6:
            return level == 1 ? 2 : level == 2 ? 4 : level == 3 ? 6 : level;
        case 7:
            return level == 1 ? 2 : level;
        default:
            return level;
    }
}

void CAudience2DManager::draw() {
    // No crowd also means no stand object.
    if (crowdLevel == kLEVEL_NONE) return;
    // Stored back, so a level moves on by one step a frame until it settles.
    crowdLevel = stageLevel(currentStage(), crowdLevel);
    // Level 0, or a level above the number of blocks, means all of them: level 6 with 4 blocks
    // draws 4.
    uint32_t n = crowdLevel == 0 || crowdLevel > blockCount ? blockCount : crowdLevel;
    n = std::min<uint32_t>(n, kBLOCKS);
    for (uint32_t b = 0; b < n; ++b)
        if (blockObjects[b] != nullptr) blockObjects[b]->addScene();
    if (standObject != nullptr) standObject->addScene();
}

// ---- variants and index buffers ----

float CAudience2DManager::cameraDegrees(const _sSerial::_sVector3d& eye, const _sSerial::_sVector3d& target) {
    const float vx = eye.x - target.x, vy = eye.y - target.y, vz = eye.z - target.z;
    const float len = std::sqrt(vx * vx + vy * vy + vz * vz);
    // Share of the view direction that is vertical; 0 when eye and target coincide, which the test
    // of h below then catches.
    const float n = len < 0.000001f ? 0.0f : std::fabs(vy) / len;
    const float h = std::sqrt(vx * vx + vz * vz);
    float hx = 0.0f, hz = 0.0f;
    // Above 0.9 the camera looks down or up at more than about 64 degrees and its heading says
    // little. The direction then stays (0, 0), which degreesOf() turns into a fixed 90.
    if (!(n > 0.9f) && !(h < 0.000001f)) {
        hx = vx / h;
        hz = vz / h;
    }
    return degreesOf(hx, hz);
}

uint8_t CAudience2DManager::variantFor(float facingX, float facingZ, float cameraDegrees) {
    // Both angles lie in -180 to 180, so one wrap is enough. Facing 170 with the camera at -170
    // gives 340, which wraps to -20 and picks variant 0.
    float d = degreesOf(facingX, facingZ) - cameraDegrees;
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    // Groups turned more than 95 degrees away are dropped first. What remains splits at 45: -95 to
    // -45 inclusive is variant 1, above 45 is variant 2, and the middle is 0.
    if (d < -95.0f || d > 95.0f) return kHIDDEN;
    if (d > -180.0f && d <= -45.0f) return 1;
    if (d > 45.0f && d < 180.0f) return 2;
    return 0;
}

void CAudience2DManager::attachBillbordVertexDeclaration_Calc() {
    // Without a camera the variants of the last call stay in force.
    if (viewCamera == nullptr) return;
    const float c = cameraDegrees(viewCamera->vEye, viewCamera->vTarget);
    for (uint32_t b = 0; b < blockCount && b < kBLOCKS; ++b) {
        const uint32_t count = std::min<uint32_t>(appendixCount[b], kRECORDS);
        for (uint32_t r = 0; r < count; ++r)
            billboardVariant[b][r] = variantFor(appendix[b][r].facing[0], appendix[b][r].facing[2], c);
    }
}

// Each record fills three passes of q quads whatever its variant: one real and two fillers, or
// three fillers when hidden. The next record therefore starts at the same index for any camera.
// With 8 vertices, variant 0 and first vertex 16, it writes 16,17,18,16,18,19,20,21,22,20,22,23
// and then 24 filler indices.
uint32_t CAudience2DManager::buildIndices(const CAudience2DAppendix* records, uint32_t count, uint8_t* variants,
                                          bool resetVariants, uint16_t* work) {
    static const uint16_t kQUAD[6] = {0, 1, 2, 0, 2, 3};
    // Exec copies a length taken from the geometry, not the count returned here, so the tail must
    // be zero: triangles of three equal indices draw nothing.
    std::fill(work, work + kWORK_INDICES, static_cast<uint16_t>(0));
    uint32_t n = 0;
    count = std::min<uint32_t>(count, kRECORDS);
    // One pass over the q quads of a variant from vertex s; a filler pass
    // repeats the first quad. False once the block is full.
    auto pass = [&](uint32_t q, uint32_t s, bool filler) {
        for (uint32_t k = 0; k < q; ++k)
            for (uint16_t i : kQUAD) {
                // 65532 is 10922 whole quads, so a full block never ends in the middle of one.
                if (n >= kMAX_INDICES) return false;
                const uint32_t v = filler ? i : s + 4 * k + i;
                work[n++] = static_cast<uint16_t>(v >= kMAX_VERTEX ? 0 : v);
            }
        return true;
    };
    for (uint32_t r = 0; r < count; ++r) {
        // Written to the caller's array, so the reset outlasts this call.
        if (resetVariants) variants[r] = 0;
        const uint8_t variant = variants[r];
        const CAudience2DAppendix& rec = records[r];
        const uint32_t q = rec.vertexCount / 4;
        // Two 16-bit vertex numbers share a word: 0x00100008 starts variant 0 at vertex 8 and
        // variant 1 at 16. A hidden group also gets a value here but does not use it.
        const uint32_t s = variant == 1 ? rec.firstVertex01 >> 16
                           : variant == 2 ? rec.firstVertex2 & 0xFFFFu
                                          : rec.firstVertex01 & 0xFFFFu;
        int fillers = 3;
        // Fewer than 4 vertices make no quad, so q is 0 and the filler passes write nothing
        // either.
        if (variant != kHIDDEN && rec.vertexCount > 3) {
            if (!pass(q, s, false)) return n;
            fillers = 2;
        }
        for (int f = 0; f < fillers; ++f)
            if (!pass(q, 0, true)) return n;
    }
    return n;
}

void CAudience2DManager::attachBillbordVertexDeclaration_Exec(bool resetVariants) {
    // One buffer serves all blocks, since buildIndices() clears it at the start.
    std::vector<uint16_t> work(kWORK_INDICES);
    for (uint32_t b = 0; b < blockCount && b < kBLOCKS; ++b) {
        buildIndices(appendix[b], appendixCount[b], billboardVariant[b], resetVariants, work.data());
        KScene::SceneDatabase* db = blockDatabases[b];
        const _sSerial::_sGeometry* geometry = db != nullptr ? db->getGeometry(0) : nullptr;
        if (geometry == nullptr) continue;
        auto* target = static_cast<uint16_t*>(db->lockIndexBuffer());
        if (target == nullptr) continue;
        // Four vertices of a quad need six indices: 1200 vertices give 1800. Capping the vertices
        // at kMAX_VERTEX keeps the copy at 65532 or less, inside the work buffer.
        uint32_t copy = std::min<uint32_t>(geometry->vertexNumber, kMAX_VERTEX) / 4 * 6;
        // Never more than the locked buffer holds.
        copy = std::min<uint32_t>(copy, static_cast<uint32_t>(db->indexBytes() / 2));
        std::memcpy(target, work.data(), copy * sizeof(uint16_t));
        db->unlockIndexBuffer();
    }
}

// ---- texture animation ----

int32_t CAudience2DManager::getTextureAnimReady(int32_t group, int32_t speed) {
    const Table* t = tableOf(kREADY, group, speed);
    return t != nullptr ? t->length : 0;
}

int32_t CAudience2DManager::getTextureAnimLoop(int32_t group, int32_t speed) {
    const Table* t = tableOf(kLOOP, group, speed);
    return t != nullptr ? t->length : 0;
}

int32_t CAudience2DManager::getTextureAnimReadyReferenceID(int32_t group, int32_t counter) const {
    // Guards the read of groupSpeed, which happens before tableOf() checks the group itself.
    if (group < 0 || group >= kGROUPS) return 0;
    return entryOf(tableOf(kREADY, group, groupSpeed[group]), counter);
}

int32_t CAudience2DManager::getTextureAnimLoopReferenceID(int32_t group, int32_t counter) const {
    if (group < 0 || group >= kGROUPS) return 0;
    return entryOf(tableOf(kLOOP, group, groupSpeed[group]), counter);
}

// Speed and lengths must change together, because the phases compare the counter with the stored
// lengths. The group is not checked here, and its phase and counter are left alone.
void CAudience2DManager::setGroupSpeed(int32_t group, int32_t speed) {
    groupSpeed[group] = speed;
    groupReadyLength[group] = getTextureAnimReady(group, speed);
    groupLoopLength[group] = getTextureAnimLoop(group, speed);
}

// Moves each group one step through its phases, then puts the resulting frames on the materials in
// the same call.
void CAudience2DManager::attachBillbordTextureAnim() {
    for (int g = 0; g < kGROUPS; ++g) {
        switch (groupPhase[g]) {
            case PHASE_READY:
                if (animRunning == 0) break;
                if (groupSpeed[g] == SPEED_STILL) {
                    groupCounter[g] = 0;
                    groupFrame[g] = 0;
                    groupPhase[g] = PHASE_LOOP;
                } else if (++groupCounter[g] < groupReadyLength[g]) {
                    // The counter rises before the lookup, so entry 0 is never read here; the
                    // starting frame 0 stands for it. A table of 12 entries enters the loop on the
                    // 12th call.
                    groupFrame[g] = getTextureAnimReadyReferenceID(g, groupCounter[g]);
                } else {
                    groupCounter[g] = 0;
                    groupPhase[g] = PHASE_LOOP;
                    groupFrame[g] = 10;
                }
                break;
            case PHASE_LOOP:
                if (animRunning == 0) break;
                if (groupSpeed[g] == SPEED_STILL) {
                    groupCounter[g] = 0;
                    groupFrame[g] = 0;
                } else if (++groupCounter[g] < groupLoopLength[g]) {
                    groupFrame[g] = getTextureAnimLoopReferenceID(g, groupCounter[g]);
                } else {
                    groupCounter[g] = 0;
                    groupFrame[g] = 10;
                }
                break;
            case PHASE_STOPPING: {
                if (animStopping == 0) break;
                // Falls fast from high frames and by single steps near the end: from 20 the frames
                // are 14, 8, 5, 4, 3, 2, 1, 0.
                int32_t f = groupFrame[g] - 1;
                if (f > 10) f = groupFrame[g] - 4;
                if (f > 5) f -= 2;
                if (f <= 0) {
                    groupFrame[g] = 0;
                    groupPhase[g] = PHASE_STOPPED;
                } else {
                    groupFrame[g] = f;
                }
                break;
            }
            case PHASE_STOPPED:
                // Falls back to ready whatever the flags say; with animRunning clear, the ready
                // case then holds the group at frame 0.
                groupPhase[g] = PHASE_READY;
                groupFrame[g] = 0;
                break;
            default:
                break;
        }
    }

    KScene::Scene* scene = KScene::Scene::instance_;
    if (animDatabase != nullptr && scene != nullptr) {
        for (uint32_t b = 0; b < blockCount && b < kBLOCKS; ++b) {
            KScene::SceneDatabase* db = blockDatabases[b];
            if (db == nullptr) continue;
            // States past the third belong to no group and keep their look.
            const int states = std::min(db->getStateNumber(), static_cast<int>(kGROUPS));
            for (int j = 0; j < states; ++j) {
                const _sSerial::_sState* state = db->getState(j);
                // A state without a texture is skipped but still uses up its number, so state j
                // always goes with group j.
                if (state == nullptr || state->texture.count <= 0) continue;
                KScene::Material* material = scene->getMaterial(state);
                if (material == nullptr) continue;
                const int f = groupFrame[j];
                material->setTexture(0, animDatabase->getTexture(f));
                // The second texture layer sits 21 entries after the first: frame 10 uses textures
                // 10 and 31.
                material->setTexture(1, animDatabase->getTexture(f + kANIM_FRAMES));
            }
        }
    }

    // A group that has wound down passes phase 3 and rests in phase 0; the
    // stop is over once every group got there.
    if (animStopping != 0) {
        bool all = true;
        for (int g = 0; g < kGROUPS; ++g)
            if (groupPhase[g] != PHASE_STOPPED && !(animRunning == 0 && groupPhase[g] == PHASE_READY)) all = false;
        if (all) animStopping = 0;
    }
}

int32_t CAudience2DManager::endingSpeed(bool wide, long gameKind, bool card7800) {
    return wide || (gameKind != 0 && !card7800) ? SPEED_FAST : SPEED_NORMAL;
}

void CAudience2DManager::setTextureAnimEnding() {
    // An animation already running, such as that of a cheer, keeps its speeds.
    if (animRunning != 0) return;
    animRunning = 1;
    const long kind = g_pTennis != nullptr ? g_pTennis->getGameType() : 0;
    const int32_t speed = endingSpeed(tennis::bWide_, kind, arcade::_sArcadeManager::isGraphicCard7800STD());
    for (int g = 0; g < kGROUPS; ++g) setGroupSpeed(g, speed);
}

// The groups keep their current frame, from which the stopping phase steps down. animStopping
// keeps exec() animating after animRunning is cleared.
void CAudience2DManager::windDown() {
    animRunning = 0;
    animStopping = 1;
    for (int g = 0; g < kGROUPS; ++g) groupPhase[g] = PHASE_STOPPING;
}

// The cheer timers run on, so a cheer that comes due later starts the animation again;
// stopKansei() clears them too.
void CAudience2DManager::stopTextureAnimEnding() { windDown(); }

// ---- cheers ----

void CAudience2DManager::initKansei() {
    cheerTimer = 0;
    shoutTimer = 0;
    cheerFrame = 0;
    cheerVariant = 0;
    cheerSide = 0;
    emotionLevel = 0;
    cheerKind = 0;
}

int32_t CAudience2DManager::calcEmotion_level() {
    const tennis* t = g_pTennis;
    if (t == nullptr || t->pPlayer_ == nullptr) return 0;
    // Bounds the reads of the player array even if the player count is off.
    const long n = std::clamp<long>(t->slPlayerNum_, 0, tennis::kPlayers);
    long level = 0;
    for (long i = 0; i < n; ++i) {
        const player* p = t->pPlayer_[i];
        if (p != nullptr && p->bEntry != 0) level = std::max(level, p->getEmotion_level());
    }
    return static_cast<int32_t>(level);
}

// Kind and emotion level must be set before setKansei_span(), since setTextureAnim() inside it
// picks the speeds from both.
void CAudience2DManager::playKansei(long kind) {
    cheerKind = static_cast<int32_t>(kind);
    if (kind <= 6) cheerVariant = static_cast<int32_t>(r16() % 3);
    cheerSide = static_cast<int32_t>(rand32() & 1u);
    emotionLevel = calcEmotion_level();
    setKansei_span();
    // Replaces the span just drawn, so the first cheer sounds on the next execKansei(); later ones
    // wait a full span.
    cheerTimer = 1;

    shoutTimer = 0;
    if (emotionLevel >= 3) {
        // Singles and doubles shout more the later the round.
        static const int32_t kSINGLES[] = {29, 39, 59, 79, 94};
        static const int32_t kDOUBLES[] = {29, 59, 89};
        const long game = g_pTennis != nullptr ? g_pTennis->getGameType() : 0;
        bool excited = true;
        if (game == 0 || game == 2) {
            const long round = g_pTennis != nullptr && g_pTennis->pMatch_ != nullptr ? g_pTennis->pMatch_->getRound() : 0;
            const int32_t* table = game == 0 ? kSINGLES : kDOUBLES;
            const long rounds = game == 0 ? 5 : 3;
            const uint32_t p = rand32() % 100;
            // p runs from 0 to 99 and the limit is inclusive, so 29 lets 30 of the 100 values
            // through. A round outside the table, like any other game type, always shouts.
            if (round >= 0 && round < rounds) excited = p <= static_cast<uint32_t>(table[round]);
        }
        if (excited) shoutTimer = static_cast<int32_t>(3 + rand32() % 3);
    }
    // Reopens the window in which execKansei() lets shouts through.
    cheerFrame = 0;
    // Kind 6 shouts at any emotion level, after 3 to 5 calls.
    if (kind == 6) shoutTimer = static_cast<int32_t>(3 + rand32() % 3);
}

// Draws the wait until the next cheer, for example 30 to 59 calls for kinds 1 and 2. Other kinds
// leave the timer as it is; when called from execKansei() that is 0, so such a cheer sounds once.
void CAudience2DManager::setKansei_span() {
    switch (cheerKind) {
        case 1:
        case 2:
            cheerTimer = static_cast<int32_t>(30 + r16() % 30);
            break;
        case 4:
            cheerTimer = static_cast<int32_t>(15 + r16() % 20);
            break;
        case 5:
            cheerTimer = static_cast<int32_t>(150 + r16() % 150);
            break;
        case 0:
        case 3:
        case 6:
            cheerTimer = static_cast<int32_t>(25 + r16() % 20);
            break;
        default:
            break;
    }
    setTextureAnim();
}

void CAudience2DManager::setTextureAnim() {
    if (animRunning != 0) return;
    animRunning = 1;
    // Starts every group afresh, dropping whatever a wind-down left half done. Kinds without a
    // case below stay still at frame 0, yet count as running.
    for (int g = 0; g < kGROUPS; ++g) {
        groupSpeed[g] = SPEED_STILL;
        groupReadyLength[g] = 0;
        groupLoopLength[g] = 0;
        groupPhase[g] = PHASE_READY;
        groupCounter[g] = 0;
        groupFrame[g] = 0;
    }
    auto all = [&](int32_t speed) {
        for (int g = 0; g < kGROUPS; ++g) setGroupSpeed(g, speed);
    };
    switch (cheerKind) {
        case 2:
        case 3:
            all(SPEED_SLOW);
            break;
        case 4:
            all(SPEED_FAST);
            break;
        case 0:
        case 1: {
            // Picks group 0 or 1 to differ from the rest; group 2 always takes the main speed. At
            // level 2 the chosen group is slow and the others normal.
            const int32_t chosen = static_cast<int32_t>(rand32() & 1u);
            int32_t speed = SPEED_STILL, second = SPEED_STILL;
            if (emotionLevel <= 1) {
                speed = SPEED_SLOW;
            } else if (emotionLevel == 2) {
                speed = SPEED_NORMAL;
                second = SPEED_SLOW;
            } else if (emotionLevel == 3) {
                speed = SPEED_FAST;
                second = SPEED_NORMAL;
            } else if (emotionLevel == 4) {
                speed = SPEED_FAST;
                second = SPEED_FAST;
            }
            all(speed);
            // Must follow all(), which would overwrite it.
            setGroupSpeed(chosen, second);
            break;
        }
        default:
            break;
    }
}

void CAudience2DManager::stopKansei() {
    cheerTimer = 0;
    shoutTimer = 0;
    cheerFrame = 0;
    windDown();
}

_sSerial::_sVector3d CAudience2DManager::kanseiPlace(int32_t side, uint32_t r16, float f) {
    // Angles are in 65536ths of a turn, and m covers three quarters of one. Even sides run from 45
    // degrees down to -225 and leave out the quarter around +x; odd sides mirror this and leave
    // out the one around -x.
    const int32_t m = static_cast<int32_t>(r16 % 0xC000u);
    const int32_t a = (side & 1) == 0 ? 0x2000 - m : m - 0x2000;
    const float rad = static_cast<float>(a) * 2.0f * kPI / 65536.0f;
    // Distance from the centre, 1 to 400.
    const float l = 1.0f + 399.0f * f;
    return {l * std::sin(rad), 0.0f, -l * std::cos(rad)};
}

void CAudience2DManager::execKansei() {
    sound* s = g_pTennis != nullptr ? g_pTennis->pSound_ : nullptr;
    if (cheerTimer > 0 && --cheerTimer == 0) {
        // Drawn in a statement of its own because C++ does not fix the order in which arguments
        // are evaluated. Position and timers advance even without a sound object.
        const uint32_t a = r16();
        const _sSerial::_sVector3d at = kanseiPlace(cheerSide, a, _sRandom::getRandMT_F32());
        static const unsigned long kVARIANT_CUE[] = {0, 6, 2};
        unsigned long sheet = 3, cue = kVARIANT_CUE[static_cast<uint32_t>(cheerVariant) % 3];
        // Half of the kind 3 cheers use this other sound; the rest keep the cue of the variant.
        if (cheerKind == 3 && (rand32() & 1u) == 0) {
            sheet = 12;
            cue = 10;
        } else if (cheerKind == 5) {
            cue = 17 + (rand32() & 1u);
        }
        if (s != nullptr) s->playSe_3D(sheet, cue, at, true, false);
        setKansei_span();
    }
    // kanseiPlace() looks at the lowest bit alone, so the side flips with every call.
    ++cheerSide;
    // The order of the tests matters: after the first 20 calls of a cheer the timer is no longer
    // counted down, so no more shouts come. A timer of 3 fires on the third call.
    if (shoutTimer > 0 && cheerFrame <= 19 && --shoutTimer == 0) {
        static const unsigned long kSHOUT[] = {0, 1, 2, 6, 7};
        const uint32_t a = r16();
        const _sSerial::_sVector3d at = kanseiPlace(cheerSide, a, _sRandom::getRandMT_F32());
        const unsigned long cue = kSHOUT[rand32() % 5];
        if (s != nullptr) s->playSe_3D(12, cue, at, true, false);
        shoutTimer = static_cast<int32_t>(5 + rand32() % 5);
    }
    ++cheerFrame;
}
