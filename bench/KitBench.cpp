// The real kit's mixer and movie player.
//
// BM_MixBlock: one 10 ms block (480 frames, 48 kHz stereo float) of 32
// voices playing at once. BM_MovieDecode: a 640 x 480 MPEG-1 movie played
// through the kit's calls as the game plays it (a tick, the frame
// converted to RGBA rows, released), frames per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/kit/Movie.h"
#include "device/kit/Players.h"
#include "device/kit/real/Mixer.h"
#include "tools/writers/MediaWriter.h"
#include "tests/support/TempDir.h"

namespace {

using device::kit::real::kChannels;
using device::kit::real::kRate;
using device::kit::real::Mixer;
using device::kit::real::Voice;

// Frames in 10 ms: 48000 / 100 = 480. A frame holds one float per channel, so the stereo output
// buffer needs 960 floats.
constexpr size_t kBlock = kRate / 100;
constexpr int kVoices = 32;

void BM_MixBlock(benchmark::State& state) {
    // Ten seconds of sound every voice shares.
    auto samples = std::make_shared<std::vector<float>>(static_cast<size_t>(kRate) * 10 * kChannels);
    // A sawtooth from -0.5 to about 0.49, so the voices mix real values and not silence.
    for (size_t i = 0; i < samples->size(); ++i) (*samples)[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
    Mixer mixer;
    std::vector<std::shared_ptr<Voice>> voices;
    // Takes the old voices out of the mixer before dropping them, then adds 32 new ones that start
    // from the beginning. They share one sample buffer, so a refill copies no sound.
    auto refill = [&] {
        for (const auto& v : voices) mixer.remove(v);
        voices.clear();
        for (int i = 0; i < kVoices; ++i) {
            voices.push_back(std::make_shared<Voice>(samples));
            voices.back()->setGain(0.5f, 0.25f);
            mixer.add(voices.back());
        }
    };
    refill();
    std::vector<float> out(kBlock * kChannels);
    for (auto _ : state) {
        // The voices start together and have the same length, so the first one speaks for all. Ten
        // seconds last about 1,000 blocks, and the refill is kept out of the timing.
        if (voices.front()->finished()) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
        }
        mixer.mix(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    // An item is one voice mixed for one block; divide the rate by 32 to get blocks per second.
    state.SetItemsProcessed(state.iterations() * kVoices);
}
BENCHMARK(BM_MixBlock);

void BM_MovieDecode(benchmark::State& state) {
    const std::string dir = testsupport::makeTempDir("kitbench");
    const std::string path = dir + "/movie.mpg";
    std::vector<mpegwriter::Rgb> frames;
    // Fifty frames, each given as a single colour. The factors keep the values within a byte: the
    // last frame is 245, 10, 147.
    for (int i = 0; i < 50; ++i)
        frames.push_back({static_cast<uint8_t>(i * 5), static_cast<uint8_t>(255 - i * 5), static_cast<uint8_t>(i * 3)});
    std::string error;
    if (!mpegwriter::write(path, 640, 480, frames, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    mwPlyInitSfdFx(nullptr);
    MwsfdCrePrm cprm{};
    cprm.max_width = 640;
    cprm.max_height = 480;
    // The size limits must be set before this call, which works out the buffer size from them. The
    // buffer serves each player in turn, as one is destroyed before the next is created.
    std::vector<uint8_t> work(static_cast<size_t>(mwPlyCalcWorkCprmSfd(&cprm)));
    cprm.work = work.data();
    cprm.wksize = static_cast<int32_t>(work.size());
    std::vector<uint8_t> rgba(640 * 480 * 4);
    int64_t shown = 0;
    for (auto _ : state) {
        // Creating, starting and destroying the player are inside the timed loop, so the frame
        // rate includes them.
        MWPLY ply = mwPlyCreateSofdec(&cprm);
        mwPlySetUpdateTimeAuto(ply, 0);
        // The pitch is in bytes: 640 pixels * 4 = 2560 a row, which over 480 rows fills rgba
        // exactly.
        mwPlyFxSetOutBufPitchHeight(ply, 640 * 4, 480);
        mwPlyStartFname(ply, path.c_str());
        // Assumed at first so that the loop is entered; later passes use the player's own status,
        // and any state but these two ends the playback.
        int32_t status = MWPLY_STAT_PREP;
        // No picture has been shown yet; -1 lets a picture numbered 0 count as new.
        int32_t last = -1;
        while (status == MWPLY_STAT_PREP || status == MWPLY_STAT_PLAYING) {
            mwPlyUpdateTime(ply);
            MwsfdFrmInf frm{};
            mwPlyGetCurFrm(ply, &frm);
            // A tick before the next picture is decoded shows the same one.
            if (frm.frame != nullptr && frm.number != last) {
                mwPlyFxCnvFrmRgba8888(ply, &frm, rgba.data());
                last = frm.number;
                ++shown;
            } else {
                std::this_thread::yield();
            }
            // A picture that was handed out is released on each pass, also when it was a repeat
            // and was not converted.
            if (frm.frame != nullptr) mwPlyRelCurFrm(ply, &frm);
            status = mwPlyGetStat(ply);
        }
        mwPlyDestroy(ply);
    }
    // Counts the pictures converted over all iterations, so a picture the player skipped adds
    // nothing.
    state.SetItemsProcessed(shown);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
    // Closes the library opened by mwPlyInitSfdFx, after the last player has been destroyed.
    mwPlyFinishSfdFx();
    std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("temporary folder not removed");
}
BENCHMARK(BM_MovieDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
