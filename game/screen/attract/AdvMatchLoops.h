// The two attract scenes that show match play of computer players (attract
// children 5 and 9): the demo match, and the ranking board in front of a
// match. Each owns a manager over eight of the arcade match-flow screens,
// under the arcade ids minus one; the match-flow screens find it through
// the attract parent while the top manager is in the attract mode. Only
// the scene's timer ends it, or a coin or a start request.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/ScreenText.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class usrAdvMatchSceneLoop : public mtrLoop {
public:
    // Gameinit, entrance, point start, rally, judge, pass, replay, win-lose.
    static constexpr long kCHILDREN = 8;

    void init() override;
    void exec() override;
    void finish() override;

    mtrLoopManager* getManager() const { return pManager_; }
    mtrLoop* getChild(long id) const { return pChildren_ != nullptr && id >= 0 && id < kCHILDREN ? pChildren_[id] : nullptr; }
    long getFrame() const { return slCounter_; }

protected:
    // The frame counter value on which the scene hands back to the maker
    // logo.
    virtual long length() const = 0;
    // The ranking scene also resets the frame interval and the capture on
    // every exit, and runs its board.
    virtual bool resetsFrames() const { return false; }
    virtual void initScene() {}
    virtual void step() {}
    virtual void finishScene() {}

    int32_t slCounter_ = 0;

private:
    mtrLoopManager* pManager_ = nullptr;
    mtrLoop** pChildren_ = nullptr;
};

class usrAdvDemoplayLoop : public usrAdvMatchSceneLoop {
public:
    static constexpr long kLENGTH = 3600;
    ~usrAdvDemoplayLoop() override { finish(); }

protected:
    long length() const override { return kLENGTH; }
    void finishScene() override;
};

class usrAdvRankingLoop : public usrAdvMatchSceneLoop {
public:
    static constexpr long kLENGTH = 2916;
    static constexpr int kBOARD = 26;
    static constexpr unsigned long kROW = 15;
    static constexpr long kROWS = 5;
    static constexpr long kNAMES = 10;
    static constexpr long kNAME_SIZE = 32;
    // The board's steps: the frame, the first place shown (0: the rows go
    // out) and its page.
    struct Step {
        int32_t frame;
        int32_t place;
        int32_t page;
    };
    static constexpr long kSTEPS = 8;
    static constexpr Step l_aStep[kSTEPS] = {{300, 16, 3},  {924, 0, 0},  {954, 11, 2},  {1578, 0, 0},
                                             {1608, 6, 1},  {2232, 0, 0}, {2262, 1, 0},  {2886, 0, 0}};

    ~usrAdvRankingLoop() override { finish(); }

    KScene::VkHandle* getBoard() const { return pBoard_; }
    const screen::VariantRow& getText() const { return text_; }
    const char* getName(long k) const { return k >= 0 && k < kNAMES ? acName_[k] : ""; }
    bool isDoubles() const { return ucDoubles_ != 0; }

protected:
    long length() const override { return kLENGTH; }
    bool resetsFrames() const override { return true; }
    void initScene() override;
    void step() override { draw(); }
    void finishScene() override;

private:
    // The board step of the current frame.
    void draw();
    void showPage(long place, long page, bool first);
    void takeRowsOut();

    KScene::VkHandle* pBoard_ = nullptr;
    KScene::VkResource* pBoardResource_ = nullptr;
    screen::VariantRow text_;
    char acName_[kNAMES][kNAME_SIZE] = {};
    uint8_t ucDoubles_ = 0;
};
