/*
 * Runs the cloth of the players on court, one cloth per slot, each slot being stopped (0), running
 * (1) or held at rest (2). init() matches the costume's part names against the shape database,
 * builds the cloths and finds the tree nodes that carry collision spheres. Each frame exec() acts
 * on execState, and draw() writes the vertices of running and held cloths. requestState keeps the
 * state a slot should return to, and move_cloth() puts it into effect. Stepping, drawing and state
 * changes do nothing while isEnable is false.
 */
#include "game/cloth/OldClothManager.h"

#include <cmath>
#include <cstring>
#include <string>

#include "game/cloth/ClothParam.h"
#include "game/cloth/ClothParts.h"
#include "game/core/Tennis.h"
#include "game/player/Player.h"
#include "sceneframe/SceneDatabase.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/ShapeHeader.h"

using _sSerial::_sVector3d;

namespace {

constexpr int kBones = 7;
constexpr int kServeHit = 5;
constexpr float kPi = 3.1415927f;
constexpr float kLegKeepLess = 0.2f;
// What the cloth hands every model's builder.
constexpr float kFollow = 0.001f, kSpring = 0.1f, kDamp = 0.005f;

// Does no range check; callers take both indices from a successful costumeOfSlot().
const CLOTH_PARTS& partsOf(const CLOTH_PARTS* const* tables, int costume, int character) {
    return tables[costume][character];
}

bool isRunningOrHeld(int state) { return state == 1 || state == 2; }

}  // namespace

// Force scale per character while cServe_seq equals kServeHit. A negative entry turns the inertia
// force round, and 0 removes it.
const float clothManager::fBoost_[17] = {-38.0f, 38.0f, 38.0f, 65.0f, 28.0f, 38.0f, 18.0f, 65.0f, -20.0f,
                                         28.0f,  38.0f, 65.0f, 38.0f, 0.0f,  0.0f,  0.0f,  0.0f};

int clothManager::wornCostume(const player& p) { return p.card_data.wear.model; }

// The outputs may hold out-of-range values when this returns false, so they are to be used only
// after true.
bool clothManager::costumeOfSlot(unsigned long slot, int& costume, int& character) const {
    const player* p = slot < 4 ? clothPlayerAt(static_cast<int>(slot)) : nullptr;
    if (p == nullptr) return false;
    costume = costumeOf(*p);
    character = p->slChara;
    return costume >= 0 && costume < kClothCostumeNum && character >= 0 && character < kClothCharacterNum;
}

// Looks at Player_Parts even when the doubles lists supply the parts, so a character without a
// first name there gets no cloth in doubles either.
bool clothManager::hasCloth(unsigned long slot) const {
    int c = 0, k = 0;
    if (!costumeOfSlot(slot, c, k)) return false;
    const CLOTH_PARTS& parts = partsOf(Player_Parts, c, k);
    return parts.names != nullptr && parts.num > 0 && parts.names[0] != nullptr;
}

void clothManager::init() {
    if (!isEnable || isInit) return;
    const clothload* load = g_pTennis != nullptr ? g_pTennis->pClothLoad_ : nullptr;
    init(load != nullptr && load->database != nullptr ? load->database->database() : nullptr);
}

// The table's vectors run in parallel, one entry per header. A null header still adds an empty
// name with no shapes, which keeps the numbering aligned.
void clothManager::storeCalcSDB(ShapeTable& table, const _sSerial::_sSceneDatabase* database) const {
    const int32_t count = database != nullptr && database->shapeHeader.data != nullptr ? database->shapeHeader.count : 0;
    for (int32_t i = 0; i < count; ++i) {
        _sSerial::_sShapeHeader* header = database->shapeHeader.data[i];
        table.headers.push_back(header);
        table.names.emplace_back(header != nullptr ? header->name.getText() : "");
        std::vector<const void*> row;
        const int shapes = header != nullptr && header->shape.data != nullptr ? header->shape.count : 0;
        for (int s = 0; s < shapes; ++s) row.push_back(clothShapeVertexData(header->shape.data[s]));
        table.shapeNum.push_back(static_cast<unsigned int>(row.size()));
        table.rows.push_back(std::move(row));
    }
}

// Takes the first header whose name equals the part's name exactly. A part that matches nothing
// keeps 0 shapes, so the later parts keep their places. Needs clothNum and a sized hasUpLegM3,
// which init() sets up beforehand.
void clothManager::initCalcParts(unsigned long slot, int costume, int character, ShapeTable& part,
                                 const ShapeTable& table) {
    const CLOTH_PARTS& list = partsOf(clothNum > 3 ? Player_Parts_DOUBLES : Player_Parts, costume, character);
    const size_t n = list.names != nullptr && list.num > 0 ? static_cast<size_t>(list.num) : 0;
    part.shapeNum.assign(n, 0);
    part.headers.assign(n, nullptr);
    part.rows.assign(n, {});
    for (size_t j = 0; j < n; ++j) {
        const char* name = list.names[j];
        if (name == nullptr) continue;
        for (size_t t = 0; t < table.names.size(); ++t) {
            if (table.names[t] != name) continue;
            if (table.names[t].find("UpLeg_L_M3") != std::string::npos) hasUpLegM3[slot] = 1;
            part.shapeNum[j] = table.shapeNum[t];
            part.headers[j] = table.headers[t];
            part.rows[j] = table.rows[t];
            break;
        }
    }
    part.rowPointers.clear();
    // The addresses are taken only once all rows are filled, because assigning a row can move its
    // data.
    for (std::vector<const void*>& row : part.rows) part.rowPointers.push_back(row.empty() ? nullptr : row.data());
    part.info.partNum = static_cast<unsigned int>(n);
    part.info.shapeNum = part.shapeNum.data();
    part.info.shapeHeader = part.headers.data();
    part.info.vbAddress = part.rowPointers.data();
}

void clothManager::init(const _sSerial::_sSceneDatabase* database) {
    if (!isEnable || isInit) return;
    isInit = true;
    ShapeTable table;
    storeCalcSDB(table, database);

    clothNum = clothPlayersOnCourt();
    const size_t n = static_cast<size_t>(clothNum);
    clothArray = std::make_unique<cloth[]>(n);
    execState.assign(n, 0);
    requestState.assign(n, 0);
    hasUpLegM3.assign(n, 0);
    restoreRequest.assign(n, 0);
    colliNodeIndex.assign(n, {});
    for (unsigned long i = 0; i < n; ++i) {
        int c = 0, k = 0;
        const player* p = clothPlayerAt(static_cast<int>(i));
        _sTree* tree = p != nullptr ? treeOf(*p) : nullptr;
        // A slot skipped here keeps an empty cloth in state 0 with no restore request, so exec()
        // passes over it.
        if (tree == nullptr || !hasCloth(i) || !costumeOfSlot(i, c, k)) continue;
        execState[i] = requestState[i] = 1;
        restoreRequest[i] = 1;
        ShapeTable part;
        initCalcParts(i, c, k, part, table);
        clothArray[i].init(tree, part.info, kFollow, kSpring, kDamp, batchSource, batchContext);
        // Must follow the cloth's init(), because the collision set is chosen by its number of
        // models.
        if (execState[i] != 0) setupColliInfo(i);
    }
}

// Chooses by the number of models actually built. Any count other than 5, 3 or 1 gives null, which
// leaves the cloth without collision spheres.
const CLOTH_COLLI_SET* clothManager::colliSet(unsigned int n, int k) {
    if (k < 0 || k >= kClothCharacterNum) return nullptr;
    // Character 2 wears the next larger set.
    if (k == 2 && n == 3) return &colli_total[k];
    // The tests for character 2 stand before the switch because 3 and 1 also have ordinary cases
    // there.
    if (k == 2 && n == 1) return &sleeveless_colli_total[k];
    switch (n) {
        case 5: return &colli_total[k];
        case 3: return &sleeveless_colli_total[k];
        case 1: return &doubles_colli_total[k];
        default: return nullptr;
    }
}

void clothManager::setupColliInfo(unsigned long slot) {
    int c = 0, k = 0;
    const player* p = clothPlayerAt(static_cast<int>(slot));
    _sTree* tree = p != nullptr ? treeOf(*p) : nullptr;
    if (tree == nullptr || !costumeOfSlot(slot, c, k)) return;
    const CLOTH_COLLI_SET* set = colliSet(clothArray[slot].getCalcNum(), k);
    std::vector<unsigned long>& row = colliNodeIndex[slot];
    // Records whose bone is not found in the tree keep kNoNode, and detectCollision() skips them.
    row.assign(set != nullptr && set->num > 0 ? static_cast<size_t>(set->num) : 0, kNoNode);
    for (uint32_t i = 0; i < tree->ulNodeNumber && !row.empty(); ++i) {
        const _sNode* node = tree->getNode(i);
        if (node == nullptr || node->getName()[0] == '\0') continue;
        for (int j = 0; j < kBones; ++j) {
            if (std::strcmp(node->getName(), clothColliBoneName[j]) != 0) continue;
            // Several spheres can sit on one bone, so the search goes on after a hit. If two nodes
            // share a name, the later one wins.
            for (size_t r = 0; r < row.size(); ++r)
                if (set->colli[r].bone == j) row[r] = i;
        }
    }
}

// Three parts use sets 2 to 4 and five parts use sets 0 to 4. With the M3 leg shape the last two
// models are set again with keepRate lowered by 0.2, for example 0.9 to 0.7. The order counts,
// because each cloth takes its inertiaRate from its last accepted call.
void clothManager::setup_param() {
    if (!isEnable) return;
    for (int i = 0; i < clothNum; ++i) {
        int c = 0, k = 0;
        if (execState[static_cast<size_t>(i)] == 0 || !costumeOfSlot(static_cast<unsigned long>(i), c, k)) continue;
        cloth& cl = clothArray[static_cast<size_t>(i)];
        const CLOTH_PARAM* P = player_param[k].param;
        const int n = partsOf(Player_Parts, c, k).num;
        if (clothNum > 3) {
            cl.setupParameter(0, P[2]);
            continue;
        }
        const bool m3 = hasUpLegM3[static_cast<size_t>(i)] != 0;
        auto lessKept = [&](int set) {
            CLOTH_PARAM copy = P[set];
            copy.keepRate -= kLegKeepLess;
            return copy;
        };
        if (n == 3) {
            for (int m = 0; m < 3; ++m) cl.setupParameter(m, P[2 + m]);
            if (m3) {
                cl.setupParameter(1, lessKept(3));
                cl.setupParameter(2, lessKept(4));
            }
        } else if (n == 5) {
            for (int m = 0; m < 5; ++m) cl.setupParameter(m, P[m]);
            if (m3) {
                cl.setupParameter(3, lessKept(3));
                cl.setupParameter(4, lessKept(4));
            }
        }
        // Runs last so that for character 2 sets 0 to 2 replace the sets 2 to 4 given above,
        // including the lowered leg values.
        if (k == 2 && n == 3)
            for (int m = 0; m < 3; ++m) cl.setupParameter(m, P[m]);
        else if (k == 2 && n == 1)
            cl.setupParameter(0, P[2]);
    }
}

void clothManager::exec() {
    if (!isEnable) return;
    for (int i = 0; i < clothNum; ++i) {
        const size_t s = static_cast<size_t>(i);
        cloth& cl = clothArray[s];
        switch (execState[s]) {
            case 0:
                // One stopped cloth is restored in six frames, the count going from 1 to 6 before
                // the request is cleared. Two stopped cloths share the count: the second ends in
                // frame 3 at 6, the first in frame 4 at 7.
                if (!restoreRequest[s]) break;
                // Shared by every stopped cloth; only ready() resets it.
                ++restoreCount;
                cl.restoreSkinInfo();
                if (restoreCount > 5) restoreRequest[s] = 0;
                break;
            case 1: {
                const player* p = clothPlayerAt(i);
                _sTree* tree = p != nullptr ? treeOf(*p) : nullptr;
                if (tree == nullptr || p->slChara < 0 || p->slChara >= kClothCharacterNum) break;
                // Set before the step, which multiplies the inertia force by it. Outside the serve
                // hit, an fPower of 0 gives 1, the unscaled force.
                cl.boostForce(p->cServe_seq == kServeHit ? fBoost_[p->slChara] : p->fPower + 1.0f);
                cl.exec(tree->mtxBase);
                detectCollision(s);
                break;
            }
            case 2: cl.ready(); break;
            default: break;
        }
    }
}

// Moves the sphere into the cloth's frame by subtracting the root's translation and undoing the
// facing about y; a left-hander gets a further half turn. With facing pi/2, an offset of (1, 0, 0)
// becomes (0, 0, 1), or (0, 0, -1) for a left-hander.
_sVector3d clothManager::sphereCentre(const _sSerial::_sMatrix34& world, const _sVector3d& centre,
                                      const _sSerial::_sMatrix34& base, float facing, bool lefty) {
    const _sVector3d d = clothApply(world, centre) - _sVector3d{base.m[0][3], base.m[1][3], base.m[2][3]};
    const float a = lefty ? kPi - facing : -facing;
    const float ca = std::cos(a), sa = std::sin(a);
    return {ca * d.x + sa * d.z, d.y, -sa * d.x + ca * d.z};
}

void clothManager::detectCollision(unsigned long slot) {
    int c = 0, k = 0;
    const player* p = clothPlayerAt(static_cast<int>(slot));
    _sTree* tree = p != nullptr ? treeOf(*p) : nullptr;
    if (tree == nullptr || !costumeOfSlot(slot, c, k)) return;
    cloth& cl = clothArray[slot];
    const CLOTH_COLLI_SET* set = colliSet(cl.getCalcNum(), k);
    const std::vector<unsigned long>& row = colliNodeIndex[slot];
    if (set == nullptr) return;
    for (size_t r = 0; r < static_cast<size_t>(set->num) && r < row.size(); ++r) {
        if (row[r] == kNoNode) continue;
        const _sSerial::_sMatrix34* world = tree->getNodeWorldMatrix(static_cast<uint32_t>(row[r]));
        if (world == nullptr) continue;
        const CLOTH_COLLI& record = set->colli[r];
        const _sVector3d v = sphereCentre(*world, _sVector3d{record.centre.x, record.centre.y, record.centre.z},
                                          tree->mtxBase, p->fAngle_disp, p->bLefty != 0);
        // A part number with no model behind it is ignored by the cloth; a negative one becomes a
        // huge unsigned value and is ignored as well.
        cl.detectSphereCollision(static_cast<unsigned long>(record.part), record.radius2, v);
    }
}

void clothManager::draw() {
    if (!isEnable) return;
    for (int i = 0; i < clothNum; ++i)
        if (isRunningOrHeld(execState[static_cast<size_t>(i)])) clothArray[static_cast<size_t>(i)].update();
}

// Asks for a restore in every slot, so stopped cloths get their source skinning back in the
// following exec() calls. Unlike the overload for one slot, it does not apply requestState.
void clothManager::ready() {
    if (!isEnable) return;
    restoreCount = 0;
    setup_param();
    for (int i = 0; i < clothNum; ++i) {
        const size_t s = static_cast<size_t>(i);
        if (isRunningOrHeld(execState[s])) clothArray[s].ready();
        restoreRequest[s] = 1;
    }
}

void clothManager::ready(unsigned long slot) {
    if (!isEnable || slot >= static_cast<unsigned long>(clothNum)) return;
    restoreCount = 0;
    // Comes before setup_param(), which skips stopped slots; a slot that starts running here would
    // otherwise miss its parameters. Both calls act on all slots, and only the reset below is
    // limited to this one.
    move_cloth();
    setup_param();
    if (isRunningOrHeld(execState[slot])) clothArray[slot].ready();
    restoreRequest[slot] = 1;
}

// Holds every cloth at rest with its blend indices redirected. requestState is untouched, so the
// next move_cloth() ends the hold.
void clothManager::continue_ready() {
    if (!isEnable) return;
    for (int i = 0; i < clothNum; ++i) {
        clothArray[static_cast<size_t>(i)].ready();
        execState[static_cast<size_t>(i)] = 2;
        clothArray[static_cast<size_t>(i)].redoSkinInfo();
    }
}

// Leaves requestState alone, so move_cloth() can start the same cloths again.
void clothManager::stop_cloth() {
    if (!isEnable) return;
    for (int i = 0; i < clothNum; ++i) {
        execState[static_cast<size_t>(i)] = 0;
        clothArray[static_cast<size_t>(i)].restoreSkinInfo();
    }
}

void clothManager::move_cloth() {
    if (!isEnable) return;
    for (int i = 0; i < clothNum; ++i) {
        const size_t s = static_cast<size_t>(i);
        execState[s] = requestState[s];
        if (execState[s] == 0) clothArray[s].restoreSkinInfo();
        // Stopping put the source indices back, so they must be redirected again before simulated
        // positions are drawn.
        if (execState[s] == 1) clothArray[s].redoSkinInfo();
    }
}

void clothManager::enableExec(unsigned long slot) {
    if (!isEnable || slot >= static_cast<unsigned long>(clothNum) ||
        slot >= static_cast<unsigned long>(clothPlayersOnCourt()) || !hasCloth(slot))
        return;
    execState[slot] = requestState[slot] = 1;
    clothArray[slot].redoSkinInfo();
}

void clothManager::disableExec(unsigned long slot) {
    if (!isEnable || slot >= static_cast<unsigned long>(clothNum) ||
        slot >= static_cast<unsigned long>(clothPlayersOnCourt()))
        return;
    // Clears the request as well; otherwise the next move_cloth() would start the cloth again.
    execState[slot] = requestState[slot] = 0;
    if (hasCloth(slot)) clothArray[slot].restoreSkinInfo();
}

// The null test lets a second call pass without touching the released array. Clearing isInit
// allows init() to build everything anew.
void clothManager::finish() {
    if (!isEnable) return;
    for (int i = 0; i < clothNum && clothArray != nullptr; ++i) clothArray[static_cast<size_t>(i)].finish();
    clothArray.reset();
    execState.clear();
    requestState.clear();
    hasUpLegM3.clear();
    restoreRequest.clear();
    colliNodeIndex.clear();
    isInit = false;
}
