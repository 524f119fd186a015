// The stand-in's movie player: movies of its own format read whole from a
// host file (or a sector range of one) when they start, one movie frame a
// display frame, frames handed out as RGBA rows, silent output.
#include "device/kit/Movie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "device/kit/AdxFile.h"
#include "emu/kit/Kit.h"

namespace {

// What a player needs besides the frames it converts.
constexpr int32_t kWorkSize = 64 * 1024;

// The state is what moviePlayer copies out to tests; the bytes hold the whole movie, 16-byte
// header included, and frames are handed out as pointers into them.
struct MoviePlayer {
    emu::kit::MoviePlayerState state;
    std::vector<uint8_t> bytes;
    // Bytes from one output row to the next, and below it the number of rows. Both are 0 until
    // mwPlyFxSetOutBufPitchHeight is called, and until then a conversion copies nothing.
    int32_t pitch = 0;
    int32_t rows = 0;
};

std::recursive_mutex gLock;
// Every player made since the last clear; destroyed ones are kept (marked)
// so that a stale handle is never mistaken for a new one.
std::vector<std::unique_ptr<MoviePlayer>> gPlayers;
// Looked at only when a player is created; players made earlier go on working after
// mwPlyFinishSfdFx.
bool gReady = false;

// Compares addresses without reading through the handle, so an unknown one gives null, as does a
// destroyed one.
MoviePlayer* live(const void* handle) {
    if (handle == nullptr) return nullptr;
    for (const auto& p : gPlayers)
        if (p.get() == handle) return p->state.destroyed ? nullptr : p.get();
    return nullptr;
}

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool validRecord(const MwsfdCrePrm* cprm) {
    return cprm != nullptr && cprm->max_width >= 1 && cprm->max_height >= 1 &&
           static_cast<uint32_t>(cprm->max_width) <= emu::kit::kMaxMovieSide &&
           static_cast<uint32_t>(cprm->max_height) <= emu::kit::kMaxMovieSide;
}

// The bytes of the file or of its sectors [start, start + count); false when
// they cannot be read.
bool readMovieFile(const char* fname, bool range, int32_t start, int32_t count, std::vector<uint8_t>& out) {
    if (fname == nullptr || fname[0] == '\0') return false;
    if (range && (start < 0 || count < 0)) return false;
    const int fd = ::open(fname, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        uint64_t from = 0;
        uint64_t length = static_cast<uint64_t>(st.st_size);
        if (range) {
            from = static_cast<uint64_t>(start) * ADXF_SECTOR_SIZE;
            const uint64_t want = static_cast<uint64_t>(count) * ADXF_SECTOR_SIZE;
            // The range is cut at the end of the file: sectors 3 to 6 of a 5-sector file give 2
            // sectors. A start at or past the end gives 0 bytes, which counts as read here and is
            // refused by parseMovie.
            length = from >= length ? 0 : std::min(want, length - from);
        }
        if (length <= emu::kit::kMaxMovieFileSize) {
            out.resize(static_cast<size_t>(length));
            size_t done = 0;
            // pread may return fewer bytes than asked, so it is repeated from where it stopped. A
            // file that ends early leaves done short and the read fails.
            while (done < out.size()) {
                const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(from + done));
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            ok = done == out.size();
        }
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

void call(MoviePlayer& p, std::string text) { p.state.calls.push_back(std::move(text)); }

// One tick of a player's clock, called with the lock held. A movie of 3 frames started without
// loop shows frames 0, 1 and 2 on the first three ticks and turns to PLAYEND on the fourth, with
// frame left at 2; with loop the fourth tick goes back to 0.
void advance(MoviePlayer& p) {
    emu::kit::MoviePlayerState& s = p.state;
    if (s.status == MWPLY_STAT_PREP) {
        s.status = MWPLY_STAT_PLAYING;
        s.frame = 0;
        return;
    }
    // A held frame stops the clock, so a tick does not change the frame the caller is converting
    // until mwPlyRelCurFrm lets it go.
    if (s.status != MWPLY_STAT_PLAYING || s.held) return;
    if (s.frame + 1 < s.frames) {
        ++s.frame;
    } else if (s.loop) {
        s.frame = 0;
    } else {
        s.status = MWPLY_STAT_PLAYEND;
    }
}

}  // namespace

// The stand-in's answers to the kit's calls (its table in StandIn.cpp).
namespace emu::kit::calls {

void mwPlyInitSfdFx(const MwsfdInitPrm*) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    gReady = true;
}

void mwPlyFinishSfdFx(void) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    gReady = false;
}

int32_t mwPlyCalcWorkCprmSfd(const MwsfdCrePrm* cprm) { return validRecord(cprm) ? kWorkSize : 0; }

MWPLY mwPlyCreateSofdec(const MwsfdCrePrm* cprm) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    // The caller's work memory is only checked for presence and size; the player lives in an
    // allocation of its own.
    if (!gReady || !validRecord(cprm) || cprm->work == nullptr || cprm->wksize < kWorkSize) return nullptr;
    auto player = std::make_unique<MoviePlayer>();
    player->state.maxWidth = cprm->max_width;
    player->state.maxHeight = cprm->max_height;
    gPlayers.push_back(std::move(player));
    return gPlayers.back().get();
}

void mwPlyDestroy(MWPLY ply) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (MoviePlayer* p = live(ply)) {
        call(*p, "Destroy()");
        p->state.destroyed = true;
        p->state.held = false;
        p->bytes.clear();
    }
}

void mwPlyStop(MWPLY ply) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (MoviePlayer* p = live(ply)) {
        call(*p, "Stop()");
        p->state.status = MWPLY_STAT_STOP;
        p->state.held = false;
    }
}

int32_t mwPlyGetStat(MWPLY ply) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    const MoviePlayer* p = live(ply);
    return p != nullptr ? p->state.status : MWPLY_STAT_STOP;
}

void mwPlySetUpdateTimeAuto(MWPLY ply, int32_t sw) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (MoviePlayer* p = live(ply)) p->state.autoTime = sw != 0;
}

void mwPlyUpdateTime(MWPLY ply) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    MoviePlayer* p = live(ply);
    // The counterpart of stepMovies, which moves only players with autoTime set, so a player is
    // advanced by one of the two clocks and not both.
    if (p != nullptr && !p->state.autoTime) advance(*p);
}

void mwPlyGetCurFrm(MWPLY ply, MwsfdFrmInf* frm) {
    if (frm == nullptr) return;
    *frm = MwsfdFrmInf{nullptr, 0, 0, -1};
    std::lock_guard<std::recursive_mutex> lock(gLock);
    MoviePlayer* p = live(ply);
    if (p == nullptr) return;
    emu::kit::MoviePlayerState& s = p->state;
    // A second call before the release gets the empty frame. The frame range is checked as well
    // because setMovieStatus can set PLAYING on a player with no movie.
    if (s.status != MWPLY_STAT_PLAYING || s.held || s.frame < 0 || s.frame >= s.frames) return;
    const size_t frameSize = static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4;
    s.held = true;
    // For a 320 x 240 movie a frame is 307200 bytes, so frame 2 starts at 16 + 614400 = 614416.
    // The pointer goes into the player's bytes and is good until the next start or the destroy.
    frm->frame = p->bytes.data() + emu::kit::kMovieHeaderSize + frameSize * static_cast<size_t>(s.frame);
    frm->width = s.width;
    frm->height = s.height;
    frm->number = s.frame;
}

void mwPlyFxSetOutBufPitchHeight(MWPLY ply, int32_t pitch, int32_t height) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (MoviePlayer* p = live(ply)) {
        p->pitch = std::max(pitch, 0);
        p->rows = std::max(height, 0);
    }
}

void mwPlyFxCnvFrmRgba8888(MWPLY ply, const MwsfdFrmInf* frm, uint8_t* buffer) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    MoviePlayer* p = live(ply);
    if (p == nullptr || frm == nullptr || buffer == nullptr || !p->state.held) return;
    const emu::kit::MoviePlayerState& s = p->state;
    const size_t rowBytes = static_cast<size_t>(s.width) * 4;
    const uint8_t* source =
        p->bytes.data() + emu::kit::kMovieHeaderSize + rowBytes * static_cast<size_t>(s.height) * static_cast<size_t>(s.frame);
    // Only the frame the player handed out, and only inside the rows set.
    if (frm->frame != source) return;
    // A pitch smaller than a row cuts the row on the right; with a larger one the rest of each
    // output row is left as it was. With width 4 and pitch 32, 16 bytes are written every 32.
    const size_t copy = std::min(rowBytes, static_cast<size_t>(p->pitch));
    const int32_t rows = std::min(s.height, p->rows);
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(buffer + static_cast<size_t>(y) * static_cast<size_t>(p->pitch), source + rowBytes * y, copy);
    ++p->state.conversions;
}

void mwPlyRelCurFrm(MWPLY ply, const MwsfdFrmInf*) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (MoviePlayer* p = live(ply)) p->state.held = false;
}

void mwPlySetOutVol(MWPLY ply, int32_t vol) {
    // Kept between -96 dB and 0 dB: 30 becomes 0 and -1200 becomes -960. The call is recorded with
    // the clamped value.
    const int32_t level = vol > 0 ? 0 : vol < -960 ? -960 : vol;
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (MoviePlayer* p = live(ply)) {
        call(*p, "SetOutVol(" + std::to_string(level) + ")");
        p->state.level = level;
    }
}

}  // namespace emu::kit::calls

namespace emu::kit {

bool parseMovie(const void* data, size_t size, MovieHeader& out) {
    if (data == nullptr || size < kMovieHeaderSize) return false;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    if (std::memcmp(b, kMovieMagic, 4) != 0) return false;
    MovieHeader h;
    h.width = readU32(b + 4);
    h.height = readU32(b + 8);
    h.frames = readU32(b + 12);
    if (h.width < 1 || h.width > kMaxMovieSide || h.height < 1 || h.height > kMaxMovieSide || h.frames < 1) return false;
    const uint64_t frameSize = static_cast<uint64_t>(h.width) * h.height * 4;
    const uint64_t body = size - kMovieHeaderSize;
    // Counts the whole frames that fit. A 2 x 2 movie has 16-byte frames, so a body of 50 bytes
    // holds 3 and the last 2 bytes must be zero. This check is what keeps the later frame offsets
    // inside the bytes.
    if (body / frameSize < h.frames) return false;
    const uint64_t end = kMovieHeaderSize + frameSize * h.frames;
    for (uint64_t i = end; i < size; ++i)
        if (b[i] != 0) return false;
    out = h;
    return true;
}

void startMovie(const void* handle, const char* fname, bool loop, bool range, int32_t startSector, int32_t sectorCount) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    MoviePlayer* p = live(handle);
    if (p == nullptr) return;
    MoviePlayerState& s = p->state;
    s.file = fname != nullptr ? fname : "";
    s.loop = loop;
    // Cleared before reading, so a failed start leaves a 0 x 0 movie with no frame, while the file
    // name and loop flag still show what was asked.
    s.width = s.height = s.frames = 0;
    s.frame = -1;
    s.held = false;
    p->bytes.clear();
    MovieHeader h;
    if (!readMovieFile(fname, range, startSector, sectorCount, p->bytes) ||
        !parseMovie(p->bytes.data(), p->bytes.size(), h) || h.width > static_cast<uint32_t>(s.maxWidth) ||
        h.height > static_cast<uint32_t>(s.maxHeight)) {
        p->bytes.clear();
        s.status = MWPLY_STAT_PLAYEND;
        return;
    }
    s.width = static_cast<int32_t>(h.width);
    s.height = static_cast<int32_t>(h.height);
    // With at most 256 MiB read and at least 4 bytes a frame, the count stays below 2^26; the
    // clamp keeps the cast in range without relying on that.
    s.frames = static_cast<int32_t>(std::min<uint32_t>(h.frames, INT32_MAX));
    s.status = MWPLY_STAT_PREP;
}

void stepMovies() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    for (const auto& p : gPlayers)
        if (!p->state.destroyed && p->state.autoTime) advance(*p);
}

bool moviePlayer(const void* handle, MoviePlayerState& out) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    // Unlike live, this also finds destroyed players.
    for (const auto& p : gPlayers) {
        if (p.get() == handle) {
            out = p->state;
            return true;
        }
    }
    return false;
}

int32_t liveMoviePlayerCount() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    int32_t n = 0;
    for (const auto& p : gPlayers) n += p->state.destroyed ? 0 : 1;
    return n;
}

bool movieLibraryReady() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    return gReady;
}

void setMovieStatus(const void* handle, int32_t status) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    // Only the status changes; setting PREP makes the next tick go back to frame 0.
    if (MoviePlayer* p = live(handle)) p->state.status = status;
}

void clearMovies() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    gPlayers.clear();
    gReady = false;
}

}  // namespace emu::kit
