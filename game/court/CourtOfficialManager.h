// courtOfficialManager: the people around the court during a match. Per
// stage it attaches the officials its stage row names, per point it hands
// the line umpires their duties, every frame it runs and draws them, keeps
// the match phase the screens set, collects the ball's point-ending events
// and sends one ball person for the ball. It also answers where each
// player's chair stands. One instance lives with the root; game thread only.
//
// The replay copies the manager by value: a copy shares the officials and
// the press it points to and releases nothing; only the root's manager
// detaches them.
#pragma once

#include <cstdint>

#include "game/court/OfficialTables.h"
#include "src/serial/Math.h"

class courtOfficial;
class courtPress;
namespace vrl {
class AnimDatabase;
}

class courtOfficialManager {
public:
    static constexpr long kOFFICIALS = 17;
    static constexpr long kSTAGES = 9;
    // Row columns of l_aStagePerson.
    enum { kCHAIR, kNET, kLINE_BACK, kLINE_SIDE, kBALL_BACK, kBALL_SIDE, kCOUNTS };
    // Match phases (status).
    enum {
        kSTATUS_ENTRANCE = 0,
        kSTATUS_POINT = 1,
        kSTATUS_ANNOUNCE = 2,
        kSTATUS_WINLOSE = 3,
        kSTATUS_CHANGEEND = 4,
        kSTATUS_CHANGECOURT = 5,
        kSTATUS_CHANGEEND_REST = 6,
        kSTATUS_CHANGEEND_NO_REST = 7,
        kSTATUS_GAMESETMATCH = 8,
        kSTATUS_STATS = 9,
        kSTATUS_CONTINUE = 10,
        kSTATUS_ENDING = 11,
    };
    // Ball event bits that end an official's rally (bounces alone do not).
    static constexpr uint32_t kPOINT_EVENTS = 0xEE;

    // [stage][0 normal, 1 wide screen][column].
    static const int32_t l_aStagePerson[kSTAGES][2][kCOUNTS];

    courtOfficialManager() = default;
    courtOfficialManager(const courtOfficialManager&) = default;
    courtOfficialManager& operator=(const courtOfficialManager&) = default;
    ~courtOfficialManager();

    void init() {}
    void initPerStage();
    void initPerPoint();
    void exec();
    void execMotion();
    void draw();
    void finish();
    void release_for_next() { finish(); }

    void setStatus(long status);
    long getStatus() const { return status; }
    // Bit n of the point's collected ball events.
    bool checkEvent(long n) const { return n >= 0 && n < 32 && (pointEvents & (1u << n)) != 0; }
    void updateEvent();
    void desideBallPersonParts();
    void desideBallPersonPartsGame();
    void desideBallPersonPartsInterval();
    void desideBallPersonPartsInterval1st();

    // The default-position record of index for the current stage (8 when
    // ending) and player count; a zero record outside the table.
    const OfficialPosData& getPositionData(long index, bool ending) const;
    // Player slot's chair (slots masked to 0..3): the record's position.
    const _sSerial::_sVector3d* getPlayerChairPos(long slot) const;
    float getPlayerChairAng(long slot) const;

    // Slot i (0..16) in visiting order: chair, net, back line umpires 0-5,
    // side line umpires 0-2, back ball persons 0-3, side ball persons 0-1.
    courtOfficial*& slot(long i);
    courtOfficial* slot(long i) const { return const_cast<courtOfficialManager*>(this)->slot(i); }
    // The stage has a net umpire on court (the let call and the ball's
    // net sensor depend on it).
    bool hasNetUmpire() const { return umpireNet != nullptr; }
    // The row in force, or the empty row before a stage.
    long count(long column) const;

    // ---- fields, in order ----
    bool idle = true;
    courtOfficial* umpireChair = nullptr;
    courtOfficial* umpireNet = nullptr;
    courtOfficial* umpiresLineBack[6] = {};
    courtOfficial* umpiresLineSide[3] = {};
    courtOfficial* ballPersonsBack[4] = {};
    courtOfficial* ballPersonsSide[2] = {};
    courtPress* press = nullptr;
    bool active = false;
    const int32_t* stagePerson = nullptr;
    int32_t officialCount = 0;
    _sSerial::_sVector3d positions[kOFFICIALS] = {};
    vrl::AnimDatabase** umpireAnims = nullptr;
    vrl::AnimDatabase** ballPersonAnims = nullptr;
    bool noPointEvent = false;
    uint32_t pointEvents = 0;
    int32_t status = 0;
    int32_t backLineCount[2] = {};
    int32_t sideLineCount = 0;
    bool ballPartsDecided = false;

private:
    void attachOne(courtOfficial*& s, long kind, long id);
    // Duty n to every side ball person present.
    void addSideBallPart(long n);
};
