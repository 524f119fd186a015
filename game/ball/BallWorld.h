// What a ball reads of and tells to the rest of the game: the root's values,
// the match, the court, the replay, challenge play, sound, the HUD and boards
// and the impact effects. The balls build below the game root, which links
// them, so they reach it only through the world it installs over itself
// (game/core/TennisBalls.cpp). Without one, a ball alone answers with the
// root's constants, the court's dimensions, no stadium (so no walls) and no
// replay, and drops every call.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

class _sSceneManager;
struct tnsPlayerTuning;
class ball;
class ballload;

class ballWorld {
public:
    virtual ~ballWorld() = default;

    // The installed world, else the least one.
    static ballWorld& get();
    // Null goes back to the least world.
    static void set(ballWorld* world);

    // ---- the root ----
    virtual float getSpeedScale() { return 1.0f; }
    // tennis::bSe_ex_.
    virtual bool isSe_ex() { return true; }
    virtual bool isKeep_file_data() { return false; }
    virtual _sSceneManager* getSceneManager(int) { return nullptr; }
    // The player manager's tuning block.
    virtual const tnsPlayerTuning& getPlayerManager();
    virtual ballload* getBallLoad() { return nullptr; }
    // The game object's 32 balls (null: none yet), its ball count and its
    // first-ball pointer.
    virtual ball* getBalls() { return nullptr; }
    virtual long getBall_num() { return 1; }
    virtual void setFirst_ball(ball*) {}
    virtual bool isChallenge() { return false; }
    // The attract demo kind (3 keeps the board's serve display).
    virtual long getDemoKind() { return 0; }

    // ---- the match ----
    virtual long getServer() { return 0; }
    virtual _sSerial::_sVector3d getPlayerPosition(long) { return {20.0f, 0.0f, 120.0f}; }
    virtual bool isFirst_fault() { return false; }
    virtual float getCourtWidth() { return 41.15f; }
    virtual float getCourt_net_height(float x);
    virtual float getCourt_net_width() { return 41.15f + 9.14f; }
    virtual void checkBallEvent(uint32_t) {}

    // ---- the court ----
    virtual _sSerial::_sVector3d getBound_per() { return {1.0f, -0.7f, 1.0f}; }
    // The stadium's lower limit of x and z and its upper x and z limits;
    // false without a stadium: everywhere is inside and no wall stands.
    virtual bool getStadium(float& /*low*/, float& /*x*/, float& /*z*/) { return false; }
    // The segment a-b against the court's collision; the hit point and the
    // surface normal there.
    virtual bool intersect(const _sSerial::_sVector3d&, const _sSerial::_sVector3d&, _sSerial::_sVector3d&,
                           _sSerial::_sVector3d&) {
        return false;
    }
    // The stage has a net umpire (the root's world asks the officials).
    virtual bool isNet_umpire() { return false; }

    // ---- the replay ----
    virtual bool isReplay() { return false; }
    virtual _sSerial::_sVector3d getServer_pos() { return server_pos_; }
    virtual void setServer_pos(const _sSerial::_sVector3d& p) { server_pos_ = p; }
    virtual void setSmash_height(float) {}
    virtual bool isSlow_seq() { return false; }
    virtual float getSlow_speed() { return 1.0f; }
    virtual void calcService_ace_near_line(const _sSerial::_sVector3d&) {}
    virtual void calcOut_near_line(const _sSerial::_sVector3d&) {}

    // ---- challenge play ----
    // A new flight's direction; a serve's landing: the server's position,
    // the landing position, the ball's position and the event bits.
    virtual void checkAngleshot(const _sSerial::_sVector3d&) {}
    virtual void checkServe(const _sSerial::_sVector3d& /*server*/, const _sSerial::_sVector3d& /*landing*/,
                            const _sSerial::_sVector3d& /*position*/, uint32_t /*events*/) {}

    // ---- sound ----
    virtual void playSe_3D(long /*bank*/, long /*cue*/, const _sSerial::_sVector3d&) {}
    virtual void playSe(long /*bank*/, long /*cue*/) {}
    virtual void setSe_vol_buf(float) {}

    // ---- HUD, boards and impact effects ----
    // The shot speed in km/h; serve: also the serve-speed value.
    virtual void setSpeed(long /*kmh*/, bool /*serve*/) {}
    virtual void showSpeed(long /*frames*/) {}
    virtual void resetServeDisplay() {}
    virtual void setHardBound(long /*size*/, const _sSerial::_sMatrix34&, float) {}
    virtual void addBoundMark(const _sSerial::_sMatrix34&, float /*opacity*/) {}
    virtual void setServiceImpact(float, const _sSerial::_sMatrix34&, float) {}
    virtual void setShotImpact(float, const _sSerial::_sMatrix34&, float) {}

private:
    _sSerial::_sVector3d server_pos_{};
};
