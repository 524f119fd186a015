// Fuzz target: any bytes as a movie file of the kit stand-in. A file that
// parses plays every frame (each converted into an exact buffer of its
// rows); any other ends at once.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/kit/Movie.h"
#include "emu/kit/Kit.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/MovieWriter.h"

namespace {

// The name is made once per process and holds the process id, so fuzzers running side by side do
// not overwrite each other's file. An unset or empty TMPDIR falls back to /tmp.
std::string moviePath() {
    static const std::string path = [] {
        const char* base = getenv("TMPDIR");
        return std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_movie_" +
               std::to_string(getpid()) + ".sfd";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emu::kit::activate();
    std::vector<uint8_t> bytes(data, data + size);
    emu::kit::MovieHeader header;
    const bool parsed = emu::kit::parseMovie(bytes.data(), bytes.size(), header);
    if (parsed) fuzz::require(header.width <= emu::kit::kMaxMovieSide && header.height <= emu::kit::kMaxMovieSide);

    if (!moviefile::save(moviePath(), bytes)) return 0;
    MwsfdInitPrm init{60.0f, {1, 1}};
    mwPlyInitSfdFx(&init);
    MwsfdCrePrm c{};
    c.max_width = 64;
    c.max_height = 64;
    // The size is asked for after the maximum sides are set. The buffer has to stay alive until
    // mwPlyDestroy.
    std::vector<uint8_t> work(static_cast<size_t>(mwPlyCalcWorkCprmSfd(&c)));
    c.work = work.data();
    c.wksize = static_cast<int32_t>(work.size());
    MWPLY ply = mwPlyCreateSofdec(&c);
    fuzz::require(ply != nullptr);
    mwPlySetUpdateTimeAuto(ply, 0);
    mwPlyStartFname(ply, moviePath().c_str());
    // A movie can parse and still be larger than the 64 by 64 the player was created for; it must
    // then end at once, like one that does not parse.
    const bool fits = parsed && header.width <= 64 && header.height <= 64;
    fuzz::require(mwPlyGetStat(ply) == (fits ? MWPLY_STAT_PREP : MWPLY_STAT_PLAYEND));
    uint32_t shown = 0;
    // The guard bounds the loop at 64 rounds, so a movie with a huge frame count cannot stall the
    // run.
    for (int guard = 0; guard < 64 && mwPlyGetStat(ply) != MWPLY_STAT_PLAYEND; ++guard) {
        mwPlyUpdateTime(ply);
        MwsfdFrmInf f;
        mwPlyGetCurFrm(ply, &f);
        if (f.frame == nullptr) continue;
        ++shown;
        // Exactly four bytes a pixel with no slack, so a memory checker sees a write past the last
        // row. A 4 by 3 frame gets 48 bytes at a pitch of 16.
        std::vector<uint8_t> rows(static_cast<size_t>(f.width) * f.height * 4);
        mwPlyFxSetOutBufPitchHeight(ply, f.width * 4, f.height);
        mwPlyFxCnvFrmRgba8888(ply, &f, rows.data());
        mwPlyRelCurFrm(ply, &f);
    }
    // Checked only below 60 frames, because the 64-round guard may cut a longer movie short.
    if (fits && header.frames < 60) fuzz::require(shown == header.frames);
    mwPlyDestroy(ply);
    emu::kit::clearMovies();
    unlink(moviePath().c_str());
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    for (const auto& movie : {moviefile::plain(4, 3, 2), moviefile::plain(1, 1, 1), moviefile::plain(64, 2, 3)})
        seeds->emplace_back(movie.begin(), movie.end());
}
