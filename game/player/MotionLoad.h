// The packed motion files of the players, the balls, the faces and the
// trophy: each file is read whole in the background at start-up, then its
// entries become animation databases, fifty a frame, so the start-up screen
// keeps running. An entry's index in its file is the motion id the game
// uses. Per game the owner attaches the databases to each player and ball.
// Game thread only.
#pragma once

#include <cstdint>
#include <string>

namespace vrl {
class AnimDatabase;
}
namespace KScene {
class LoadItem;
}

// One packed file.
class motionLoadCommon {
public:
    struct MotionBinInfo {
        const char* name;  // the entry's file name before packing
        uint32_t offset;
        uint32_t size;
    };
    // Entries made per frame.
    static constexpr long kPER_FRAME = 50;
    // An entry is a 16-byte header (magic, version, flags, body length,
    // checksum) and its body.
    static constexpr uint32_t kHEADER = 16;

    motionLoadCommon() = default;
    virtual ~motionLoadCommon();
    motionLoadCommon(const motionLoadCommon&) = delete;
    motionLoadCommon& operator=(const motionLoadCommon&) = delete;
    virtual void attach() {}

    void initLoadBin(std::string name, const MotionBinInfo* table, long count);
    // One step a call; true once every entry was made (or failed).
    bool execLoadBin();
    void finishLoadBin() {}
    void finish() {}
    void releaseBin();

    vrl::AnimDatabase** getAnimDB() const { return apAnimDB; }
    long getBinNum() const { return slBinNum; }
    long getStep() const { return slStep; }

    // The size of the entry that starts at offset in the data, from its
    // header; 0 when no whole entry starts there.
    static uint32_t entrySize(const unsigned char* data, uint32_t size, uint32_t offset);

protected:
    int32_t slStep = 0;
    vrl::AnimDatabase** apAnimDB = nullptr;
    std::string strName;
    const MotionBinInfo* pBinInfo = nullptr;
    int32_t slBinNum = 0;
    KScene::LoadItem* pLoadItem = nullptr;
    int32_t slDataSize = 0;
    const unsigned char* pData = nullptr;
    int32_t slNext = 0;
    // Where entry slNext starts; past the data once an entry could not be
    // sized.
    uint32_t ulNextOffset = 0;
};

class player_motion_load : public motionLoadCommon {
public:
    ~player_motion_load() override = default;
    // player::initMotionPerLoad on player index.
    void attachAfterLoad(long index);
};

class ball_motion_load : public motionLoadCommon {
public:
    ~ball_motion_load() override = default;
    // Ball index takes this file's databases, then makes its motion player.
    void attachAfterLoad(long index);
};

class morph_motion_load : public motionLoadCommon {
public:
    ~morph_motion_load() override = default;
    void attachAfterLoad(long) {}
};

// The files' tables.
struct mt_player {
    static constexpr long kCOUNT = 682;
    static const char* const l_strFileName;
    static const motionLoadCommon::MotionBinInfo l_aMotionBinInfo[kCOUNT];
};
struct mt_ball {
    static constexpr long kCOUNT = 42;
    static const char* const l_strFileName;
    static const motionLoadCommon::MotionBinInfo l_aMotionBinInfo[kCOUNT];
};
struct mt_morph {
    static constexpr long kCOUNT = 95;
    static const char* const l_strFileName;
    static const motionLoadCommon::MotionBinInfo l_aMotionBinInfo[kCOUNT];
};
struct mt_trophy {
    static constexpr long kCOUNT = 5;
    static const char* const l_strFileName;
    static const motionLoadCommon::MotionBinInfo l_aMotionBinInfo[kCOUNT];
};

// The four files, loaded in turn at start-up; owned by the root.
class motionload {
public:
    enum { kPLAYER, kBALL, kMORPH, kTROPHY, kKINDS };

    motionload() = default;
    ~motionload();
    motionload(const motionload&) = delete;
    motionload& operator=(const motionload&) = delete;

    void initLoadBin() {
        slSeq = 0;
        bStarted = 0;
    }
    // Once a frame at start-up until true.
    bool execLoadBin();
    // Per game: one attach step for player and ball index a call.
    void init() {
        slSeq = 0;
        bStarted = 0;
    }
    bool exec(long index);
    void finish();
    void releaseBin();
    // The databases of the player (0), ball (1), morph (2) or trophy (3)
    // file; null for any other kind.
    vrl::AnimDatabase** getAnimDB(long kind) const;
    long getSeq() const { return slSeq; }

private:
    int32_t slSeq = 4;
    int32_t bStarted = 0;
    player_motion_load player_;
    ball_motion_load ball_;
    morph_motion_load morph_;
    motionLoadCommon trophy_;
};
