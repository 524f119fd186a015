// The real kit's cue player: sheets in the project's cue-sheet format, their
// sounds held whole as the mixer's frames (made on the kit's thread while
// the sheet loads), players that mix one cue each and count its frames in
// the cue main step.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "device/kit/Cue.h"
#include "device/kit/CueSheet.h"
#include "device/kit/real/Calls.h"
#include "device/kit/real/Core.h"
#include "device/kit/real/Media.h"

namespace device::kit::real {

namespace {

// Frames of the mixer per main step (a 60 Hz frame).
constexpr uint32_t kFramesPerStep = kRate / 60;
// A cue's sound is held whole; longer ones are cut.
constexpr size_t kMaxCueFrames = static_cast<size_t>(kRate) * 60;

using Samples = std::shared_ptr<const std::vector<float>>;

// One cue as the player needs it: its length in main steps, its own volume and its sound. The
// samples are shared with the voices that mix them, and stay null for a cue without sound.
struct CueEntry {
    uint32_t frames = 0;
    float volume = 1.0f;
    Samples samples;
};

// PCM of the sheet as the mixer's frames: stereo, 48 kHz (linear
// interpolation between the sheet's samples).
Samples convertPcm(const Cue& cue) {
    const size_t inFrames = cue.pcm.size() / cue.channels;
    auto out = std::make_shared<std::vector<float>>();
    if (inFrames == 0) return out;
    // Input frames per output frame. A 24000 Hz sound gives 0.5, so 100 input frames become 200.
    const double step = static_cast<double>(cue.rate) / kRate;
    const size_t outFrames = std::min(kMaxCueFrames, static_cast<size_t>(static_cast<double>(inFrames) / step));
    out->resize(outFrames * kChannels);
    auto sample = [&](size_t frame, int channel) {
        // Only two-channel sound is read per side; otherwise the first channel serves both. The
        // division brings -32768 to -1.0.
        return static_cast<float>(cue.pcm[frame * cue.channels + (cue.channels == 2 ? channel : 0)]) / 32768.0f;
    };
    for (size_t i = 0; i < outFrames; ++i) {
        // With a step of 0.5, output frame 3 lies at 1.5 and takes half of input frame 1 and half
        // of frame 2. At the end both indexes are held to the last input frame, so the final
        // sample repeats instead of reading past the PCM.
        const double at = static_cast<double>(i) * step;
        const size_t a = std::min(static_cast<size_t>(at), inFrames - 1);
        const size_t b = std::min(a + 1, inFrames - 1);
        const float t = static_cast<float>(at - static_cast<double>(a));
        for (int c = 0; c < kChannels; ++c) (*out)[i * kChannels + c] = sample(a, c) * (1 - t) + sample(b, c) * t;
    }
    return out;
}

// Makes a sheet's sounds the mixer's frames on the kit's thread: files
// decoded, PCM converted.
class SheetLoad : public Job {
public:
    // The results are sized up front so that result i belongs to cue i. Cues without sound keep a
    // null entry.
    explicit SheetLoad(std::vector<Cue> cues) : cues_(std::move(cues)) { results_.resize(cues_.size()); }
    bool run() override {
        for (size_t i = 0; i < cues_.size(); ++i) {
            if (cues_[i].sound == CueSound::PCM) results_[i] = convertPcm(cues_[i]);
            if (cues_[i].sound != CueSound::FILE) continue;
            auto samples = std::make_shared<std::vector<float>>();
            std::string error;
            if (!decodeWhole(MediaSource{cues_[i].file}, kMaxCueFrames, *samples, error)) {
                // A file that fails leaves an empty sound and the loop goes on, so one bad file
                // does not fail the sheet; its cue still plays, silently.
                reportFile(cues_[i].file, error);
                samples->clear();
            }
            results_[i] = std::move(samples);
        }
        // The release store pairs with the acquire load in done: whoever sees true there also sees
        // every result written before it. The results must not be read earlier. Returning false
        // ends the job after this single round.
        done_.store(true, std::memory_order_release);
        return false;
    }
    bool done() const { return done_.load(std::memory_order_acquire); }
    const std::vector<Samples>& results() const { return results_; }

private:
    std::vector<Cue> cues_;
    std::vector<Samples> results_;
    std::atomic<bool> done_{false};
};

// A loading sheet passes through two stages: with load null its data still waits to be parsed, and
// with load set its sounds are being made on the worker. The job is shared with the worker, so the
// sheet can drop it at any time.
struct Sheet {
    int32_t status = CRIAU_CUESHEET_STATUS_EMPTY;
    const void* data = nullptr;
    uint32_t size = 0;
    std::vector<CueEntry> cues;
    std::shared_ptr<SheetLoad> load;
};

// What one player is doing: the voice it has in the mixer, if its cue has sound, and the main
// steps left until the cue ends. The end comes from the step count, not from the voice running
// out.
struct Player {
    int32_t status = CRIAU_PLAYER_STATUS_STOP;
    float volume = 1.0f;
    // The front pair of the send levels carries the cue: left, right.
    float levels[8] = {1.0f, 1.0f};
    float cueVolume = 1.0f;
    uint32_t stepsLeft = 0;
    std::shared_ptr<Voice> voice;
};

// Keyed by the address of the object itself, which is also the handle given to the caller. The
// unique_ptr keeps that address fixed while the table changes.
std::map<const void*, std::unique_ptr<Sheet>>& sheets() {
    static std::map<const void*, std::unique_ptr<Sheet>> table;
    return table;
}

std::map<const void*, std::unique_ptr<Player>>& players() {
    static std::map<const void*, std::unique_ptr<Player>> table;
    return table;
}

CriAuCbFunc gError = nullptr;
void* gErrorUser = nullptr;
CriAuCbFunc gWarning = nullptr;
void* gWarningUser = nullptr;

// The handle is only compared with the keys, not followed, so null or an unknown handle gives
// nullptr and the calls can ignore it.
template <typename T>
T* find(std::map<const void*, std::unique_ptr<T>>& table, const void* handle) {
    auto it = table.find(handle);
    return it != table.end() ? it->second.get() : nullptr;
}

// The comparison is written so that NaN fails it and becomes 0, as negative values do; 1.7 becomes
// 1.
float limit01(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }

// Multiplies the player's volume, the cue's volume and the side's level: 0.5 and 0.8 with levels 1
// and 0.5 give 0.4 left and 0.2 right. Without a voice nothing is set; the stored values take
// effect when the next cue starts.
void applyGain(Player& p) {
    if (!p.voice) return;
    const float gain = p.volume * p.cueVolume;
    p.voice->setGain(gain * p.levels[0], gain * p.levels[1]);
}

void silence(Player& p) {
    if (p.voice) mixer().remove(p.voice);
    p.voice.reset();
}

// Runs in the main step under the kit lock. It reads the sheet's structure here and leaves the
// slow part, decoding and converting, to a SheetLoad on the worker.
void parse(Sheet& s) {
    std::vector<Cue> cues;
    const bool ok = parseCueSheet(s.data, s.size, cues);
    // The caller's bytes are read once.
    s.data = nullptr;
    if (!ok) {
        s.status = CRIAU_CUESHEET_STATUS_ERROR;
        reportFile("(cue sheet)", "not a cue sheet");
        if (gError != nullptr) gError(gErrorUser, "cue sheet not readable");
        return;
    }
    s.cues.clear();
    bool sounds = false;
    // The entries keep the order of the parsed cues, which is what lets finishLoad match results
    // by index.
    for (const Cue& cue : cues) {
        s.cues.push_back(CueEntry{cue.frames, cue.volume, nullptr});
        sounds = sounds || cue.sound != CueSound::NONE;
    }
    // With no sounds to make the sheet is ready at once; otherwise it stays in the loading status
    // until finishLoad sees the job done.
    if (!sounds) {
        s.status = CRIAU_CUESHEET_STATUS_LOADED;
        return;
    }
    s.load = std::make_shared<SheetLoad>(std::move(cues));
    schedule(s.load);
}

// Does nothing until the job is done, so the main step can call it each time without waiting. The
// samples are shared with the entries, not copied, before the job is dropped.
void finishLoad(Sheet& s) {
    if (!s.load || !s.load->done()) return;
    for (size_t i = 0; i < s.cues.size(); ++i) s.cues[i].samples = s.load->results()[i];
    s.load.reset();
    s.status = CRIAU_CUESHEET_STATUS_LOADED;
}

}  // namespace

CriAuCueSheet criAuCueSheet_Create(void*, int32_t) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    auto sheet = std::make_unique<Sheet>();
    CriAuCueSheet handle = reinterpret_cast<CriAuCueSheet>(sheet.get());
    sheets()[handle] = std::move(sheet);
    return handle;
}

void criAuCueSheet_Destroy(CriAuCueSheet sheet) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    // Players keep the samples they mix; the load job keeps its own.
    sheets().erase(sheet);
}

// Only notes the pointer and size; the next main step parses them, so the caller's bytes must stay
// valid until then. The load status changes only as main steps run.
void criAuCueSheet_LoadFromMemory(CriAuCueSheet sheet, const void* data, uint32_t size) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    Sheet* s = find(sheets(), sheet);
    if (s == nullptr) return;
    s->data = data;
    s->size = size;
    s->cues.clear();
    // A job still running for the previous data finishes on its own, and its results are no longer
    // looked at.
    s->load.reset();
    s->status = CRIAU_CUESHEET_STATUS_LOADING;
}

int32_t criAuCueSheet_GetLoadStatus(CriAuCueSheet sheet) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    const Sheet* s = find(sheets(), sheet);
    return s != nullptr ? s->status : CRIAU_CUESHEET_STATUS_EMPTY;
}

CriAuPlayer criAuPlayer_Create(void*, int32_t) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    auto player = std::make_unique<Player>();
    CriAuPlayer handle = reinterpret_cast<CriAuPlayer>(player.get());
    players()[handle] = std::move(player);
    return handle;
}

void criAuPlayer_Destroy(CriAuPlayer player) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    if (Player* p = find(players(), player)) {
        silence(*p);
        players().erase(player);
    }
}

void criAuPlayer_SetVolume(CriAuPlayer player, float volume) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    if (Player* p = find(players(), player)) {
        p->volume = limit01(volume);
        applyGain(*p);
    }
}

void criAuPlayer_SetOutputParameter(CriAuPlayer player, const CriAuPlyOutputParameter_Obj* levels) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    Player* p = find(players(), player);
    if (p == nullptr || levels == nullptr) return;
    // All eight levels are kept, but applyGain uses only the first two.
    for (int i = 0; i < 8; ++i) p->levels[i] = limit01(levels->level[i]);
    applyGain(*p);
}

void criAuPlayer_Play(CriAuPlayer player, CriAuCueSheet sheet, uint32_t cue) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    Player* p = find(players(), player);
    if (p == nullptr) return;
    // The old cue stops before the new one is checked, so a failed start also leaves the player
    // silent.
    silence(*p);
    const Sheet* s = find(sheets(), sheet);
    // The cue number is an index into the sheet, and nothing plays from a sheet that is still
    // loading.
    if (s == nullptr || s->status != CRIAU_CUESHEET_STATUS_LOADED || cue >= s->cues.size()) {
        p->status = CRIAU_PLAYER_STATUS_STOP;
        p->stepsLeft = 0;
        if (gWarning != nullptr) gWarning(gWarningUser, "cue not found");
        return;
    }
    const CueEntry& entry = s->cues[cue];
    const size_t soundFrames = entry.samples ? entry.samples->size() / kChannels : 0;
    // A cue of no length lasts as long as its sound, at least one step.
    p->stepsLeft = entry.frames > 0 ? entry.frames
                                    : std::max<uint32_t>(1, static_cast<uint32_t>((soundFrames + kFramesPerStep - 1) /
                                                                                  kFramesPerStep));
    p->status = CRIAU_PLAYER_STATUS_PLAYING;
    p->cueVolume = entry.volume;
    // The gain is set before the mixer gets the voice, so it does not start at another level.
    if (soundFrames > 0) {
        p->voice = std::make_shared<Voice>(entry.samples);
        applyGain(*p);
        mixer().add(p->voice);
    }
}

void criAuPlayer_Stop(CriAuPlayer player) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    if (Player* p = find(players(), player)) {
        silence(*p);
        p->status = CRIAU_PLAYER_STATUS_STOP;
        p->stepsLeft = 0;
    }
}

int32_t criAuPlayer_GetStatus(CriAuPlayer player) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    const Player* p = find(players(), player);
    return p != nullptr ? p->status : CRIAU_PLAYER_STATUS_STOP;
}

void criAu_SetErrorCallback(CriAuCbFunc callback, void* user) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    gError = callback;
    gErrorUser = user;
}

void criAu_SetWarningCallback(CriAuCbFunc callback, void* user) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    gWarning = callback;
    gWarningUser = user;
}

void criAu_ExecuteMain(void) { stepCues(); }

// One call counts as one 60 Hz frame for every playing cue, so the caller's pace decides how long
// cues last. A sheet with sounds needs at least two calls to load: one parses it and a later one
// collects the results.
void stepCues() {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    for (auto& [handle, s] : sheets()) {
        if (s->status != CRIAU_CUESHEET_STATUS_LOADING) continue;
        if (s->load)
            finishLoad(*s);
        else
            parse(*s);
    }
    for (auto& [handle, p] : players()) {
        if (p->status != CRIAU_PLAYER_STATUS_PLAYING) continue;
        if (p->stepsLeft > 0) --p->stepsLeft;
        // The voice is removed even if it has sound left, and the player stays at play end until
        // it is started or stopped.
        if (p->stepsLeft == 0) {
            p->status = CRIAU_PLAYER_STATUS_PLAYEND;
            silence(*p);
        }
    }
}

// Players and sheets stay in their tables and their handles stay valid. A player whose cue had
// already ended keeps its play end status.
void stopAllCues() {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    for (auto& [handle, p] : players()) {
        silence(*p);
        if (p->status == CRIAU_PLAYER_STATUS_PLAYING) p->status = CRIAU_PLAYER_STATUS_STOP;
    }
}

}  // namespace device::kit::real
