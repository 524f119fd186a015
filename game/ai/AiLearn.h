// ai_learn: the learners that watch the players of slots 0 and 1 in singles
// and remember three habits of each: where their shots bounce in a given
// situation (snipe), where they run while the opponent swings (move) and
// where a server stands when its serve is returned (serve). The tactics that
// anticipate a person read them back. One object for the whole run, owned by
// the game root. Game thread only.
#pragma once

#include <cstdint>

#include "game/player/PlayerRecords.h"
#include "src/serial/Math.h"

class player;

// A snipe or move situation.
struct aiLearnRegistData {
    float fPower;
    float fMiss;
    _sSerial::_sVector3d vBall;
    _sSerial::_sVector3d vStand;
    _sSerial::_sVector3d vResult;
};

// The grid both grid learners count in: 15 shot classes x 24 x 24 x 24 cells.
class ai_learn_grid {
public:
    static constexpr uint32_t kCELLS = 207360;
    static constexpr uint8_t kSATURATE = 15;
    // Entries a search can give: the 24 result cells of one situation.
    static constexpr long kRESULTS = 24;

    explicit ai_learn_grid(long side);
    ~ai_learn_grid();
    ai_learn_grid(const ai_learn_grid&) = delete;
    ai_learn_grid& operator=(const ai_learn_grid&) = delete;

    void initPerCredit() { clearData(); }
    void initPerMatch() {}
    void initPerGame() {}
    void initPerPoint() {}
    void debug_exec() {}
    void debug_draw() {}
    void clearData();
    void clearRegist();
    // Counts work's cell, saturating.
    void regist();

    // Shot class 0..14 from power and miss.
    static long shotClass(float power, float miss);
    // The miss measure of a swing search.
    static float missOf(const tnsSwingSearch& s);

    player* pPlayer = nullptr;
    uint8_t* pucCount = nullptr;
    uint32_t ulCountSize = 0;
    aiLearnRegistData work{};

protected:
    // First cell of the situation's block of 24 result cells.
    uint32_t blockOf(const aiLearnRegistData& d) const;
    uint32_t getIndex() const;
    // Column scale of the stand and result cells.
    float fStandScale_ = 1.0f;
    long slSide_ = 0;
};

class ai_learn_snipe : public ai_learn_grid {
public:
    using RegistData = aiLearnRegistData;
    explicit ai_learn_snipe(long side);
    void registPerStartSwing();
    void registPerShot();
    long search(_sSerial::_sVector3d* out, float* weight, long max);
    uint32_t getIndex() const { return ai_learn_grid::getIndex(); }
    uint32_t getIndex(const RegistData* d) const { return blockOf(*d); }
};

class ai_learn_move : public ai_learn_grid {
public:
    using RegistData = aiLearnRegistData;
    explicit ai_learn_move(long side);
    void registPerStartSwing();
    void registPerShot();
    long search(const tnsSwingSearch* sw, _sSerial::_sVector3d* out, float* weight, float& total, long max);
    uint32_t getIndex() const { return ai_learn_grid::getIndex(); }
    uint32_t getIndex(const RegistData* d) const { return blockOf(*d); }

    player* pAdversary = nullptr;
};

class ai_learn_serve {
public:
    struct RegistData {
        float fPower;
        int32_t slSideClass;
        int32_t slSideCell;
        _sSerial::_sVector3d vPos;
        int32_t slRunDir;
        uint8_t bEvenCourt;
    };
    static constexpr long kREGIST_MAX = 32;

    explicit ai_learn_serve(long side);
    ~ai_learn_serve();
    ai_learn_serve(const ai_learn_serve&) = delete;
    ai_learn_serve& operator=(const ai_learn_serve&) = delete;

    void initPerCredit() { clearData(); }
    void initPerMatch() {}
    void initPerGame() {}
    void initPerPoint() {}
    void debug_exec() {}
    void debug_draw() {}
    void registPerServe();
    void registPerShot();
    void regist();
    long search(_sSerial::_sVector3d* out, long max);
    void clearData();
    void clearRegistData() { work = RegistData{}; }
    void calcPosition(_sSerial::_sVector3d& out, const RegistData* r) const;

    player* pPlayer = nullptr;
    player* pAdversary = nullptr;
    RegistData* pRegist = nullptr;
    RegistData work{};
    int32_t slRegistMax = kREGIST_MAX;
    int32_t slRegistPos = 0;

private:
    // The serve fields of d from the serve now in flight.
    static void serveFields(RegistData& d);
    void refresh();
    long slSide_ = 0;
};

class ai_learn {
public:
    ai_learn();
    virtual ~ai_learn();
    ai_learn(const ai_learn&) = delete;
    ai_learn& operator=(const ai_learn&) = delete;

    void initPerCredit(long side);
    void initPerMatch() {}
    void initPerGame() {}
    void initPerPoint() {}
    void exec() {}
    void debug_exec() {}
    void debug_draw() {}

    void execPerServe(long side);
    void execPerStartSwing(long side);
    void execPerShot(long side, float learn);
    void execPerOut(long side);
    void execPerNotUp(long side);

    ai_learn_snipe* getSnipe(const player* p) const;
    ai_learn_move* getMove(const player* p) const;
    ai_learn_serve* getServe(const player* p) const;

    // The cell of place v on a grid of nx x nz cells, places on the z < 0
    // half folded onto the other.
    static long getIndexPos(const _sSerial::_sVector3d& v, long nx, long nz, float sx, float sz);
    // The centre of cell index, on the half of side (+1 z > 0, -1 z < 0).
    static void setIndexPos(long index, _sSerial::_sVector3d& out, long nx, long nz, float side, float sx, float sz);

    bool bLearnOff = false;
    ai_learn_snipe* apSnipe[2] = {nullptr, nullptr};
    ai_learn_move* apMove[2] = {nullptr, nullptr};
    ai_learn_serve* apServe[2] = {nullptr, nullptr};

private:
    // The hooks' common gate: not in attract play, learning on, side 0 or 1.
    bool hookOpen(long side) const;
};
