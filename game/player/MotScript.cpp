// The scripted scenes' clock and their event queries.
#include "game/player/MotScript.h"

#include "game/core/Tennis.h"
#include "game/core/Vs.h"

long mot_script::set(long index) {
    // An index outside 0 to 6 leaves pScript null, which isFinish reports as finished, so exec and
    // the event queries return before reading a record.
    pScript = index >= 0 && index < kSCRIPTS ? l_apScript[index] : nullptr;
    slClock = 0;
    slCursor = 0;
    slFrameDiv = 1;
    return index;
}

void mot_script::start() {
    slClock = 0;
    // exec searches from the record after the cursor, so a group at frame 0 can be announced only
    // here.
    bEvent = pScript != nullptr && pScript[0].slTime == 0 ? 1 : 0;
}

void mot_script::exec() {
    if (isFinish()) return;
    ++slClock;
    bEvent = 0;
    // slCursor stays on the first record of the group last due. With times 0, 0, 5, -1, clock 1
    // skips record 1 and stops at record 2, clock 5 moves the cursor to 2, and clock 6 reaches the
    // end record and finishes the script. Records must be in ascending time.
    for (long i = slCursor + 1;; ++i) {
        if (isEnd(i)) {
            slCursor = static_cast<int32_t>(i);
            return;
        }
        const long f = frameOf(i);
        if (f < slClock) continue;
        if (f == slClock) {
            slCursor = static_cast<int32_t>(i);
            bEvent = 1;
        }
        return;
    }
}

bool mot_script::isFinish() const { return pScript == nullptr || isEnd(slCursor); }

bool mot_script::isFor(const tnsScriptData& r, long slot) {
    if (r.slTarget >= 0) return r.slTarget == slot;
    const long master = g_pTennis != nullptr && g_pTennis->pVs_ != nullptr ? g_pTennis->pVs_->getGame_master_plno() : 0;
    if (r.slTarget == -1) return slot == master;
    // The partner is two slots on, wrapping at four: master 3 gives slot 1.
    if (r.slTarget == -2) return slot == ((master + 2) & 3);
    return false;
}

const tnsScriptData* mot_script::getRelationData(long slot, long& cursor) const {
    if (pScript == nullptr) return nullptr;
    for (long i = cursor + 1; !isEnd(i); ++i)
        if (isFor(pScript[i], slot)) {
            cursor = i;
            return &pScript[i];
        }
    return nullptr;
}

const tnsScriptData* mot_script::getEvent(long slot, long& cursor) const {
    if (isFinish()) return nullptr;
    const long frame = frameOf(slCursor);
    for (long i = cursor < 0 ? slCursor : cursor + 1; !isEnd(i) && frameOf(i) == frame; ++i)
        if (isFor(pScript[i], slot)) {
            cursor = i;
            return &pScript[i];
        }
    return nullptr;
}

const tnsScriptData* mot_script::getEventType(long type, long& cursor) const {
    if (isFinish()) return nullptr;
    const long frame = frameOf(slCursor);
    for (long i = cursor < 0 ? slCursor : cursor + 1; !isEnd(i) && frameOf(i) == frame; ++i)
        if (pScript[i].slType == type) {
            cursor = i;
            return &pScript[i];
        }
    return nullptr;
}

bool mot_script::getLastEventValue(long type, uint8_t& value) const {
    // Between events slCursor still points at the last group due, so without the isEvent test its
    // old flag would be reported again.
    if (!isSelected() || !isEvent()) return false;
    bool found = false;
    long cursor = -1;
    while (const tnsScriptData* e = getEventType(type, cursor)) {
        value = e->bFlag != 0 ? 1 : 0;
        found = true;
    }
    return found;
}
