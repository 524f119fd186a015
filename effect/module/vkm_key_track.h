// One float walked through a list of keys, one eased segment per key: the
// keyed form of the send-parameter modules (Goal, AddGoal, RandomGoal) and
// of each channel of the keyed colour modules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/vkd_records.h"
#include "effect/module/vkm_shared.h"

// A parameter record's layout as the data lays it out: its last field at
// that offset, its size the record's constant.
#define VKM_RECORD_LAYOUT(R, last, at) \
    static_assert(offsetof(R, last) == (at) && sizeof(R) == R::kSize && alignof(R) == 4, #R " layout")

// The data's pointer list: a count, then the array of entry references.
using _vkmPointerList = _vkmGoalList;

struct _vkmKeyGoal {
    static constexpr uint32_t kSize = 0x1C;
    float goal;
    uint32_t curve;
    float duration;
    float exponent;
    uint32_t ease;
    uint32_t next;  // continue flag
    int32_t jump;
};
struct _vkmKeyRandomGoal {
    static constexpr uint32_t kSize = 0x28;
    float goal[2];  // minimum, maximum
    uint32_t curve;
    float duration[2];
    float exponent[2];
    uint32_t ease;
    uint32_t next;
    int32_t jump;
};

VKM_RECORD_LAYOUT(_vkmKeyGoal, jump, 0x18);
VKM_RECORD_LAYOUT(_vkmKeyRandomGoal, jump, 0x24);

class VkmKeyTrack {
public:
    enum Outcome {
        kSTEPPED,  // value set for this tick
        kTURNED,   // a full turn without a timed key (add: back at the start)
        kBROKEN,   // a key did not lie in the block: the module has failed
    };
    // Segment steps one tick may take; time beyond them carries over.
    static constexpr int kMaxSteps = 4096;

    // Binds a key list; false, with nothing bound, when it is empty. random:
    // random goal keys drawn in mode with draw indexes k0 (duration), k0 + 1
    // (goal), k0 + 2 (exponent).
    bool Bind(_vkkMomBase* mom, const IzRecord<_vkmPointerList>& list, bool random, int32_t mode = 0,
              uint32_t k0 = 0);
    uint32_t Count() const { return m_count; }

    // Key i becomes current: start = goal, then the key's goal (drawn, with
    // a new duration when asked). An untimed load sets the value to the goal
    // at once. Answers whether the load was timed; *ok false when the key
    // did not lie in the block.
    bool Load(int32_t i, bool newDuration, bool* ok);
    // Goal := from, index := i and key i loaded (with a new duration), when
    // i names a key.
    void Jump(long i, float from);
    // The segment loop for one tick. add: back at the starting key is a
    // turn, whatever the durations. otherCurve: u for curves other than 0
    // to 2.
    Outcome Step(float r, bool add, float otherCurve);

    float start = 0.0f;
    float goal = 0.0f;
    float value = 0.0f;
    int32_t index = 0;
    bool hasKey = false;
    uint32_t curve = 0;
    float duration = 0.0f;
    float exponent = 0.0f;
    uint32_t ease = 0;
    uint32_t next = 0;
    int32_t jump = 0;
    float remaining = 0.0f;
    float pending = 0.0f;

private:
    _vkkMomBase* m_mom = nullptr;
    IzRecord<_vkmPointerList> m_list;
    uint32_t m_count = 0;
    bool m_random = false;
    int32_t m_mode = 0;
    uint32_t m_k0 = 0;
};

// Count of a pointer list (0 when it lies outside the block).
inline uint32_t VkmListCount(const IzRecord<_vkmPointerList>& list) {
    return list ? VkkGetListNum(list, list->count, list->entries) : 0u;
}
