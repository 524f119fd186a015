// playerload: the players' models. At start-up the base model (face and
// hair) of every character is read into memory; per game each entered
// player's five pieces (base, body of the worn wear type, racket, wear and
// pants textures) become scene databases, then the motion loader attaches
// the animations. A player's scene object takes the pieces by node name.
// Owned by the root; game thread only.
#pragma once

#include <cstdint>

#include "game/model/ModelLoad.h"

namespace KScene {
class SceneObj;
}
class player;

class playerload {
public:
    static constexpr long kCHARAS = 15;
    static constexpr long kSLOTS = 4;
    // Bits of ulMade.
    enum : uint32_t { kBASE = 0x1, kBODY = 0x2, kRACKET = 0x4, kWEAR = 0x8, kPANTS = 0x10, kALL = 0x1F };

    struct Slot {
        modelLoadCommon* pBase = nullptr;
        modelLoadCommon* pBody = nullptr;
        modelLoadCommon* pRacket = nullptr;
        texture_model_load* pWear = nullptr;
        texture_model_load* pPants = nullptr;
    };

    playerload();
    ~playerload();
    playerload(const playerload&) = delete;
    playerload& operator=(const playerload&) = delete;

    // Start-up preload of the base models.
    void initLoadBin() {
        bStarted = 0;
        slIndex = 0;
        slModelType = 0;
    }
    bool execLoadBin();
    void finishLoadBin() {}
    void releaseBin();

    // Per game; over a load still under way it first does what finish does.
    void init();
    bool exec();
    void finish();

    void attachAllModel(long slot, KScene::SceneObj* scene);
    void detachAllModel(long slot);
    void deleteWorkData();

    const Slot& slot(long i) const { return aSlot[i & 3]; }
    modelLoadCommon& base(long chara) { return aCharaBase[chara]; }
    long getStep() const { return slStep; }
    uint32_t getMade() const { return ulMade; }
    long getIndex() const { return slIndex; }

    // The card's wear is sleeveless: gear kind 0, index 9 or 10.
    static bool isSleeveless(const player& p);

private:
    modelLoadCommon aCharaBase[kCHARAS];
    Slot* aSlot = nullptr;
    int32_t slStep = -1;
    uint32_t ulMade = 0;
    int32_t slIndex = 0;
    int32_t slModelType = -1;
    uint8_t bStarted = 0;
};
