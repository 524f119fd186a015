// A ball world for tests: the server's position, the first-fault flag, a
// stadium with walls, and every sound, HUD and effect call recorded. As the
// match does, it counts ball 0's bounce events. Installed for its lifetime.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/ball/BallWorld.h"
#include "game/player/PlayerTuning.h"

namespace balltest {

// Answers the ball code's queries from public fields that a test sets, and turns its output calls
// into records a test can check afterwards. Sound, HUD and effect calls share one list in call
// order, each tagged with a short word, while ball event words go to a list of their own. The
// constructor registers the object as the current ball world, so it must exist before the code
// under test asks for one.
struct Call {
    std::string what;
    // The integer arguments in call order, such as bank and cue for a sound; a call with fewer
    // leaves the rest at 0.
    long a = 0;
    long b = 0;
    float value = 0.0f;
};

class BallWorldRecorder : public ballWorld {
public:
    BallWorldRecorder() { ballWorld::set(this); }
    // Clears the registration instead of bringing back an earlier world, so recorders must not
    // overlap in lifetime.
    ~BallWorldRecorder() override { ballWorld::set(nullptr); }
    // A copy would never be registered, yet its destructor would still unregister the original.
    BallWorldRecorder(const BallWorldRecorder&) = delete;
    BallWorldRecorder& operator=(const BallWorldRecorder&) = delete;

    _sSerial::_sVector3d getPlayerPosition(long) override { return server; }
    bool isFirst_fault() override { return firstFault; }
    bool isNet_umpire() override { return netUmpire; }
    void checkBallEvent(uint32_t bits) override {
        events.push_back(bits);
        // The bounce goes to whichever ball the test put in counted; with none set, the event is
        // still recorded.
        if ((bits & ball::kEV_BOUND) && counted != nullptr) ++counted->ucBound_;
    }
    // On false the three outputs stay untouched, so a caller may read them only after true.
    bool getStadium(float& low, float& x, float& z) override {
        if (!stadium) return false;
        low = stadiumLow;
        x = stadiumX;
        z = stadiumZ;
        return true;
    }
    bool intersect(const _sSerial::_sVector3d& a, const _sSerial::_sVector3d& b, _sSerial::_sVector3d& hit,
                   _sSerial::_sVector3d& normal) override {
        // Counted before the wall is consulted, so queries made without a wall show up too.
        ++intersects;
        return wall ? wall(a, b, hit, normal) : false;
    }
    ball* getBalls() override { return balls; }
    long getBall_num() override { return ballNum; }
    void setFirst_ball(ball* b) override { first = b; }
    ballload* getBallLoad() override { return load; }
    _sSceneManager* getSceneManager(int n) override { return n == 5 ? manager5 : nullptr; }
    bool isKeep_file_data() override { return keepFileData; }
    bool isSe_ex() override { return seEx; }
    const tnsPlayerTuning& getPlayerManager() override { return tuning; }
    bool isReplay() override { return replay; }
    bool isSlow_seq() override { return slow > 0.0f; }
    float getSlow_speed() override { return slow; }

    void playSe_3D(long bank, long cue, const _sSerial::_sVector3d&) override { calls.push_back({"se3d", bank, cue}); }
    void playSe(long bank, long cue) override { calls.push_back({"se", bank, cue}); }
    void setSe_vol_buf(float v) override { calls.push_back({"vol", 0, 0, v}); }
    void setSpeed(long kmh, bool serve) override { calls.push_back({"speed", kmh, serve ? 1 : 0}); }
    void showSpeed(long frames) override { calls.push_back({"show", frames}); }
    void resetServeDisplay() override { calls.push_back({"board"}); }
    void setHardBound(long size, const _sSerial::_sMatrix34&, float) override { calls.push_back({"hard", size}); }
    void addBoundMark(const _sSerial::_sMatrix34&, float opacity) override { calls.push_back({"mark", 0, 0, opacity}); }
    void setServiceImpact(float s, const _sSerial::_sMatrix34&, float) override { calls.push_back({"serveimpact", 0, 0, s}); }
    void setShotImpact(float q, const _sSerial::_sMatrix34&, float) override { calls.push_back({"shotimpact", 0, 0, q}); }

    // A negative a or b matches anything: count("se3d", 2) counts bank 2 with any cue. The float
    // value is not compared.
    long count(const std::string& what, long a = -1, long b = -1) const {
        long n = 0;
        for (const Call& c : calls) n += c.what == what && (a < 0 || c.a == a) && (b < 0 || c.b == b);
        return n;
    }

    tnsPlayerTuning tuning;
    _sSerial::_sVector3d server{20.0f, 0.0f, -120.0f};
    bool firstFault = false;
    bool netUmpire = true;
    bool stadium = false;
    float stadiumLow = -1000.0f, stadiumX = 1000.0f, stadiumZ = 1000.0f;
    // Left empty, it means no segment hits anything; a test's function must fill hit and normal
    // itself when it returns true.
    std::function<bool(const _sSerial::_sVector3d&, const _sSerial::_sVector3d&, _sSerial::_sVector3d&,
                       _sSerial::_sVector3d&)>
        wall;
    long intersects = 0;
    // This pointer and the ones below are borrowed: the test owns the objects and must keep them
    // alive while they are in use.
    ball* counted = nullptr;
    ball* balls = nullptr;
    long ballNum = 1;
    ball* first = nullptr;
    ballload* load = nullptr;
    _sSceneManager* manager5 = nullptr;
    bool keepFileData = false;
    bool seEx = true;
    bool replay = false;
    float slow = 0.0f;
    std::vector<uint32_t> events;
    std::vector<Call> calls;
};

}  // namespace balltest
