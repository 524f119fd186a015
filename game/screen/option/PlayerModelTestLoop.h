// usrPlayerModelTestLoop: the player model viewer, child 6 of the option
// mode. Stage 2's court as a backdrop and one costume preview of its own in
// any character, wear kind, colour and racket, stepping through every body
// motion and face morph; port 0 drives the menu, port 1 orbits the camera.
// All text is on the debug overlay.
#pragma once

#include <cstdint>

#include "game/data/Card.h"
#include "game/screen/option/OptionPage.h"
#include "src/serial/Math.h"

class _sCamera;
class costume_model;

class usrPlayerModelTestLoop : public usrOptionPage {
public:
    enum : int32_t { kROW_PLAYER, kROW_UNI_TYPE, kROW_UNI_COLOR, kROW_RACKET, kROW_MOTION, kROW_MORPH, kROW_EXIT, kROWS };
    static constexpr long kSTAGE = 2;
    static constexpr int32_t kRACKETS_PER_KIND = 13;
    // Colour item from which the character's alternative body is shown.
    static constexpr int32_t kSP_BODY_COLOR = 9;

    static const char* const astrMenuItem_[kROWS];
    static const int32_t aslMax_[kROWS];
    static const char* const astrPlayer_[15];
    static const char* const astrUniType_[11];
    static const char* const astrRacket_[39];

    explicit usrPlayerModelTestLoop(mtrLoopManager* pages);
    ~usrPlayerModelTestLoop() override;
    void init() override;
    void exec() override;
    void finish() override;
    void draw();

    void initCamera();
    void execCamera();
    void initMenu();
    // True: leave for the option menu.
    bool execMenu();
    void drawMenu();
    void initModel();
    void loadModel();
    void reloadModel();
    void execModel();
    void drawModel();

    // The colours of a wear kind: 11 for kind 0, 8 for kind 1, 9 for the
    // others.
    static int32_t colorCount(int32_t wear);

    int32_t getItem(int32_t row) const { return row >= 0 && row < kROWS ? aslItem_[row] : 0; }
    costume_model* getModel() const { return pModel_; }
    bool isDecidePending() const { return bDecide_ != 0; }
    const _sSerial::_sVector3d& getTarget() const { return vTarget_; }
    float getDistance() const { return fDistance_; }
    float getPitch() const { return fPitch_; }
    float getYaw() const { return fYaw_; }

private:
    _sCamera* pCamera_ = nullptr;
    _sSerial::_sVector3d vTarget_{};
    float fDistance_ = 0.0f;
    float fPitch_ = 0.0f;
    float fYaw_ = 0.0f;
    int32_t aslItem_[kROWS] = {};
    uint8_t bDecide_ = 0;
    costume_model* pModel_ = nullptr;
    int32_t slChara_ = 0;
    uint8_t ucWear_ = 0;
    uint8_t ucColorNum_ = 0;
    CARD_DATA::gear racket_{0, 0};
    int32_t slFrame_ = 0;
};
