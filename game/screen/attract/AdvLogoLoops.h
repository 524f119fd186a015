// The attract cycle's short screens: the maker logo, the middleware logo,
// the title, the rating (warning) screen and the attract movie. Their logo
// effects live in the attract parent, so that the next load screen can
// animate the last picture out. Every attract screen asks, once a frame and
// in this order: a start request (to the menu mode), a coin (to the title),
// then its own end.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "src/scene/FontDef.h"


class usrAdvVornLogoLoop : public mtrLoop {
public:
    static constexpr int kENTRY = 14;
    static constexpr int kTEXTS = 5;
    static constexpr int kTEXT_SIZE = 255;
    ~usrAdvVornLogoLoop() override { finish(); }
    void init() override;
    void exec() override;
    void finish() override;
    const _sFontDef::Variant* getTexts() const { return text_; }
    long slFrame_ = 0;

private:
    _sFontDef::Variant text_[kTEXTS] = {};
    char strMain_[kTEXT_SIZE + 1] = {};
    char strBase_[kTEXT_SIZE + 1] = {};
};

class usrAdvAdxLogoLoop : public mtrLoop {
public:
    static constexpr int kENTRY = 16;
    ~usrAdvAdxLogoLoop() override { finish(); }
    void init() override;
    void exec() override;
    void finish() override;
    long slFrame_ = 0;
};

class usrAdvTitleLoop : public mtrLoop {
public:
    static constexpr int kENTRY = 18;
    static constexpr int kLOGO_HOME = 22;
    static constexpr int kLOGO_EXPORT = 24;
    // The title shows this long before the next scene.
    static constexpr long kFRAMES = 1200;
    // A coin restarts the wait from here.
    static constexpr long kCOIN_FRAME = 10;
    ~usrAdvTitleLoop() override;
    void init() override;
    void exec() override;
    void finish() override;
    long slFrame_ = 0;
};

class usrAdvRatingLoop : public mtrLoop {
public:
    static constexpr int kENTRY = 20;
    static constexpr long kFRAMES = 360;
    ~usrAdvRatingLoop() override;
    void init() override;
    void exec() override;
    void finish() override;
    long slFrame_ = 0;
    // The parent's start-rating flag was seen while this screen ran.
    uint8_t ucStart_rating_ = 0;
};

class usrAdvMovieLoop : public mtrLoop {
public:
    // The longest a movie runs.
    static constexpr long kFRAMES = 21600;
    ~usrAdvMovieLoop() override { finish(); }
    void init() override;
    void exec() override;
    void finish() override {}
    long slFrame_ = 0;
};
