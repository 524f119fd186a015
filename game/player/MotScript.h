// mot_script: the built-in scripts of the attract introductions, the
// how-to-play demonstrations and the ending ceremonies, and the clock of the
// one playing. The screens select, start and step a script; the players ask
// it which motions the scene needs and which events fall due this frame;
// the officials and the press ask for events of their own types.
#pragma once

#include <cstdint>

// One scripted event; records of one frame form that frame's events.
struct tnsScriptData {
    int32_t slTime;      // frame from the script start; -1 ends the script
    int32_t slTarget;    // slot 0..3; -1 the game master's player, -2 its partner
    int32_t slType;      // event type (enum below)
    int32_t slFirst;     // first motion index; -1 stop
    int32_t slLast;      // last index of a range of alternatives; -1 only the first
    int32_t bFlag;
    float fSpeed;
    float fBlend;        // blend weight per frame
    int32_t slMoveMode;  // 0 placed at the motion's start, -1 off, 1 on

    enum : int32_t {
        kBODY = 0,
        kMORPH = 1,
        kBALL = 2,
        kTROPHY = 3,
        kTROPHY_HANDS = 4,
        kNOTHING = 5,
        kCLOTH = 6,
        kCLOTH_HAIR = 7,
        kCLOTH_WIDE = 8,
        kCLOTH_RESET = 9,
        kPRESS = 10,
        kOFFICIALS = 11,
    };
};

class mot_script {
public:
    static constexpr long kSCRIPTS = 7;
    static const tnsScriptData* const l_apScript[kSCRIPTS];

    mot_script() = default;
    // An index outside the built-in scripts selects none.
    long set(long index);
    void start();
    void exec();
    bool isFinish() const;
    bool isSelected() const { return pScript != nullptr; }
    bool isEvent() const { return bEvent != 0; }
    long getClock() const { return slClock; }
    // Every record of the whole script for one player; cursor starts at -1.
    const tnsScriptData* getRelationData(long slot, long& cursor) const;
    // The current frame's records for one player; cursor starts at -1.
    const tnsScriptData* getEvent(long slot, long& cursor) const;
    // The current frame's records of one type, whoever they are for.
    const tnsScriptData* getEventType(long type, long& cursor) const;
    // The flag of the last record of one type due this frame (the officials'
    // and the press's switches); false when a selected script has none.
    bool getLastEventValue(long type, uint8_t& value) const;

    const tnsScriptData* pScript = nullptr;
    int32_t slClock = -1;
    int32_t slCursor = 0;
    uint8_t bEvent = 0;
    int32_t slFrameDiv = 1;

private:
    bool isEnd(long i) const { return pScript[i].slTime == -1; }
    long frameOf(long i) const { return pScript[i].slTime / (slFrameDiv > 0 ? slFrameDiv : 1); }
    static bool isFor(const tnsScriptData& r, long slot);
};
