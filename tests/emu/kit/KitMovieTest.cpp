// The kit stand-in's movie player: made from its creation record, it plays
// written movie files frame by frame on the caller's clock, hands each frame
// out as RGBA rows of the set pitch and height, and ends a file it cannot
// read at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/kit/Movie.h"
#include "emu/kit/Kit.h"
#include "tests/support/MovieWriter.h"
#include "tests/support/TempDir.h"

namespace {

// Each test starts from a reset kit with the movie library set up and a temporary directory of its
// own; TearDown resets the kit again so that state does not carry over. A test builds its player
// with make(), writes a movie with file() and steps the frames itself with mwPlyUpdateTime.
class KitMovie : public ::testing::Test {
protected:
    void SetUp() override {
        emu::kit::reset();
        dir = testsupport::makeTempDir("kitmovie");
        // An empty name would make file() write at the root of the file system. A fatal failure in
        // SetUp also keeps the test body from running.
        ASSERT_FALSE(dir.empty());
        MwsfdInitPrm init{60.0f, {1, 1}};
        mwPlyInitSfdFx(&init);
    }
    void TearDown() override { emu::kit::reset(); }

    // The record needs its width and height before mwPlyCalcWorkCprmSfd reads them, and the work
    // size before the buffer can be made. Automatic time is turned off so that frames move at the
    // test's own mwPlyUpdateTime calls. A refused record comes back as null.
    MWPLY make(int32_t w, int32_t h) {
        MwsfdCrePrm c{};
        c.max_width = w;
        c.max_height = h;
        c.wksize = mwPlyCalcWorkCprmSfd(&c);
        work.assign(static_cast<size_t>(c.wksize), 0);
        c.work = work.data();
        MWPLY ply = mwPlyCreateSofdec(&c);
        if (ply != nullptr) mwPlySetUpdateTimeAuto(ply, 0);
        return ply;
    }
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir + "/" + name;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(moviefile::save(path, bytes));
        return path;
    }

    std::string dir;
    // The creation record holds a bare pointer into this buffer, so it lives in the fixture and
    // not in make(). A second make() refills it, so an earlier player is not to be used after
    // that.
    std::vector<uint8_t> work;
};

TEST_F(KitMovie, CreationRecordsOutsideTheLargestTextureOrWithoutWorkAreRefused) {
    // 4096 is the largest side taken and 4097 the first refused, tried for width and height apart.
    // The last case has a good size but no work buffer.
    struct Case {
        int32_t w, h;
        bool work;
        bool made;
    } cases[] = {{640, 480, true, true}, {4096, 4096, true, true}, {4097, 480, true, false},
                 {640, 4097, true, false}, {0, 480, true, false},   {640, 480, false, false}};
    for (const Case& c : cases) {
        MwsfdCrePrm r{};
        r.max_width = c.w;
        r.max_height = c.h;
        std::vector<uint8_t> buffer(64 * 1024);
        r.work = c.work ? buffer.data() : nullptr;
        r.wksize = c.work ? static_cast<int32_t>(buffer.size()) : 0;
        EXPECT_EQ(mwPlyCreateSofdec(&r) != nullptr, c.made) << c.w << " x " << c.h;
    }
    mwPlyFinishSfdFx();
    EXPECT_EQ(make(640, 480), nullptr) << "no player before the library's set-up";
}

TEST_F(KitMovie, PlaysEachFrameOnTheCallersClockAndHandsItOutAsRows) {
    MWPLY ply = make(8, 4);
    ASSERT_NE(ply, nullptr);
    EXPECT_EQ(mwPlyGetStat(ply), MWPLY_STAT_STOP);
    mwPlyStartFname(ply, file("three.sfd", moviefile::plain(6, 3, 3)).c_str());
    EXPECT_EQ(mwPlyGetStat(ply), MWPLY_STAT_PREP);

    // Pitch wider than the frame, one row more than it has: only the
    // frame's bytes are written, the rest stays.
    std::vector<uint8_t> out(8 * 4 * 4, 0xEE);
    // The movie is 6 x 3 pixels and the pitch 32 bytes, so byte 24 is the first past a row's
    // pixels and byte 96 the first of the unused fourth row.
    for (int frame = 0; frame < 3; ++frame) {
        mwPlyUpdateTime(ply);
        ASSERT_EQ(mwPlyGetStat(ply), MWPLY_STAT_PLAYING);
        MwsfdFrmInf f;
        mwPlyGetCurFrm(ply, &f);
        ASSERT_NE(f.frame, nullptr);
        EXPECT_EQ(f.number, frame);
        MwsfdFrmInf again;
        mwPlyGetCurFrm(ply, &again);
        EXPECT_EQ(again.frame, nullptr) << "a held frame is not handed out twice";
        mwPlyFxSetOutBufPitchHeight(ply, 8 * 4, 4);
        mwPlyFxCnvFrmRgba8888(ply, &f, out.data());
        mwPlyRelCurFrm(ply, &f);
        EXPECT_EQ(out[0], frame);
        EXPECT_EQ(out[1], 0x80);
        // 2 * 32 + 5 * 4 + 3 is 87: row 2, pixel 5, its alpha byte.
        EXPECT_EQ(out[2 * 32 + 5 * 4 + 3], 0xFF) << "last pixel of the last row";
        EXPECT_EQ(out[6 * 4], 0xEE) << "past the row's pixels";
        EXPECT_EQ(out[3 * 32], 0xEE) << "past the frame's rows";
    }
    // The fourth update steps past the last of the three frames.
    mwPlyUpdateTime(ply);
    EXPECT_EQ(mwPlyGetStat(ply), MWPLY_STAT_PLAYEND);
}

TEST_F(KitMovie, TheConversionKeepsWithinTheSetPitchAndHeight) {
    MWPLY ply = make(16, 16);
    mwPlyStartFname(ply, file("wide.sfd", moviefile::plain(16, 16, 1)).c_str());
    mwPlyUpdateTime(ply);
    MwsfdFrmInf f;
    mwPlyGetCurFrm(ply, &f);
    ASSERT_NE(f.frame, nullptr);
    // An exact heap buffer of 4 rows of 4 pixels: ASan catches any write past it.
    std::vector<uint8_t> small(4 * 4 * 4);
    mwPlyFxSetOutBufPitchHeight(ply, 4 * 4, 4);
    mwPlyFxCnvFrmRgba8888(ply, &f, small.data());
    // The 64 bytes hold 4 x 4 of the movie's 16 x 16 pixels. The last one is the alpha of the
    // corner pixel, so the conversion must fill the whole area as well as stay within it.
    EXPECT_EQ(small.back(), 0xFF);
    mwPlyRelCurFrm(ply, &f);
}

TEST_F(KitMovie, FilesItCannotReadEndAtOnce) {
    auto big = moviefile::plain(32, 8, 1);
    auto broken = moviefile::plain(4, 4, 2);
    broken.resize(broken.size() - 1);
    auto padded = moviefile::plain(4, 4, 1);
    padded.resize(4096, 0);
    auto trailing = padded;
    trailing.back() = 1;
    // Zeros after the movie are taken as padding, but a single other byte at the end of the same
    // 4096 refuses the file. The last case names a directory.
    const struct {
        std::string path;
        int32_t status;
    } cases[] = {{dir + "/missing.sfd", MWPLY_STAT_PLAYEND},
                 {file("big.sfd", big), MWPLY_STAT_PLAYEND},  // wider than the player's record
                 {file("short.sfd", broken), MWPLY_STAT_PLAYEND},
                 {file("trailing.sfd", trailing), MWPLY_STAT_PLAYEND},
                 {file("padded.sfd", padded), MWPLY_STAT_PREP},
                 {dir, MWPLY_STAT_PLAYEND}};
    for (const auto& c : cases) {
        MWPLY ply = make(16, 16);
        mwPlyStartFname(ply, c.path.c_str());
        EXPECT_EQ(mwPlyGetStat(ply), c.status) << c.path;
    }
}

TEST_F(KitMovie, LoopsRangesVolumeStopAndDestroy) {
    // A movie stored at sector 2 of a bigger file.
    auto bytes = std::vector<uint8_t>(2 * 2048, 0x55);
    const auto movie = moviefile::plain(2, 2, 2);
    bytes.insert(bytes.end(), movie.begin(), movie.end());
    const std::string pack = file("pack.bin", bytes);
    MWPLY ply = make(4, 4);
    mwPlyStartFnameRangeLp(ply, pack.c_str(), 2, 1);
    // Five updates over two frames show 0, 1, 0, 1, 0, so the movie must have started again twice.
    for (int i = 0; i < 5; ++i) mwPlyUpdateTime(ply);
    emu::kit::MoviePlayerState s;
    ASSERT_TRUE(emu::kit::moviePlayer(ply, s));
    EXPECT_EQ(s.status, MWPLY_STAT_PLAYING) << "a looped movie goes on";
    EXPECT_EQ(s.frame, 0);

    // 5 is held to 0 and -2000 to -960; the call log compared below has the values after that
    // limit.
    for (int32_t v : {-120, 5, -2000}) mwPlySetOutVol(ply, v);
    mwPlyStop(ply);
    EXPECT_EQ(mwPlyGetStat(ply), MWPLY_STAT_STOP);
    mwPlyDestroy(ply);
    // The state can still be asked for after the destroy, with its call log kept; the live count
    // is what drops.
    ASSERT_TRUE(emu::kit::moviePlayer(ply, s));
    EXPECT_EQ(s.calls, (std::vector<std::string>{"SetOutVol(-120)", "SetOutVol(0)", "SetOutVol(-960)", "Stop()",
                                                  "Destroy()"}));
    EXPECT_EQ(emu::kit::liveMoviePlayerCount(), 0);
    EXPECT_EQ(mwPlyGetStat(ply), MWPLY_STAT_STOP) << "a destroyed player is no player";
}

}  // namespace
