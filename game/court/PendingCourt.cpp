// PLACEHOLDER: the officials' manager's per-stage and per-frame steps until
// the manager lands; its position lookups are the real ones.
#include "game/court/PendingCourt.h"

#include "game/core/Tennis.h"
#include "game/court/Field.h"

namespace {

// Slot i's kind and the index within its kind's slots.
void slotKind(long i, long& kind, long& index) {
    // Each entry is the first slot of a kind, so slot 9 passes 1, 2 and 8, stops before 11, and
    // comes out as kind 3, index 1. The walk ends at kind 5, whose index simply counts on from
    // slot 15.
    static const long first[] = {0, 1, 2, 8, 11, 15, 17};
    kind = 0;
    while (kind < 5 && i >= first[kind + 1]) ++kind;
    index = i - first[kind];
}

}  // namespace

courtOfficialManager::~courtOfficialManager() {
    // Only the root's manager owns its officials; the replay's copies share.
    if (g_pTennis != nullptr && g_pTennis->pOfficialManager_ == this) finish();
}

void courtOfficialManager::initPerStage() {
    ++stages;
    officialCount = 0;
    for (long i = 0; i < kOFFICIALS; ++i) {
        // Slots below present are attached and the rest detached, so a smaller present at the next
        // stage empties the slots beyond it.
        if (i >= present) {
            courtOfficial::detach(pOfficial_[i]);
            continue;
        }
        long kind = 0, index = 0;
        slotKind(i, kind, index);
        const long id = kind <= courtOfficial::kNET ? kind : i - (i >= 8 ? 1 : 0);
        courtOfficial::attach(pOfficial_[i], kind, id, officialCount++);
        courtOfficial& o = *pOfficial_[i];
        // Even indices give -1 and odd ones 1, so neighbours within a kind get opposite signs.
        o.endSide = static_cast<int32_t>(2 * (index % 2) - 1);
        if (kind == courtOfficial::kLINE_SIDE) o.lateralSide = 1;
        if (kind == courtOfficial::kBALL_BACK) o.lateralSide = index == 1 || index == 2 ? 1 : -1;
        if (kind == courtOfficial::kBALL_SIDE) o.lateralSide = -1;
        o.initMotion();
    }
}

void courtOfficialManager::initPerPoint() {
    ++points;
    noPointEvent = true;
    for (courtOfficial* o : pOfficial_)
        if (o != nullptr) o->initPerPoint();
}

void courtOfficialManager::exec() {
    // Counted before the active check, so the counter also rises while the manager is inactive.
    ++execs;
    if (!active) return;
    for (courtOfficial* o : pOfficial_)
        if (o != nullptr) o->exec();
}

void courtOfficialManager::execMotion() {
    ++motion_execs;
    if (!active) return;
    for (courtOfficial* o : pOfficial_)
        if (o != nullptr) o->execMotion();
}

void courtOfficialManager::draw() {
    ++draws;
    if (!active) return;
    for (courtOfficial* o : pOfficial_)
        if (o != nullptr) o->draw();
}

void courtOfficialManager::finish() {
    ++finishes;
    // o refers to the slot itself, so a change detach makes to the pointer lands in the array.
    for (courtOfficial*& o : pOfficial_) courtOfficial::detach(o);
    officialCount = 0;
}

const OfficialPosData& courtOfficialManager::getPositionData(long index, bool ending) const {
    const tennis* t = g_pTennis;
    long stage = t != nullptr && t->pField_ != nullptr ? t->pField_->stage : -1;
    // Before a stage (or past the match stages) no row is read.
    if (stage > 7) stage = -1;
    // Applied after the range check, so the ending row is reached only through the flag: a field
    // stage of 8 has already become -1 and yields the zero record.
    if (ending) stage = officialpos::kENDING;
    const long block = t != nullptr && t->slPlayerNum_ == 4 ? 1 : 0;
    return officialpos::record(stage, block, index);
}

const _sSerial::_sVector3d* courtOfficialManager::getPlayerChairPos(long slot) const {
    // The mask wraps the slot into the four chairs: slot 5 becomes 1 and reads record 23.
    return &getPositionData(officialpos::kCHAIR + (slot & 3), false).pos;
}

float courtOfficialManager::getPlayerChairAng(long slot) const {
    return getPositionData(officialpos::kCHAIR + (slot & 3), false).angle;
}
