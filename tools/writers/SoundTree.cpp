/*
 * Synthesises a tree of sound and movie files under a root directory. write goes through the cue
 * sheets, then the ADX tracks, then the movies, and stops at the first failure. For a sheet,
 * cueSheet asks cueSound for each cue; cueSound has espeak-ng speak the text voiceText finds, or
 * else picks a synthesiser by parts of the cue's name. The synthesisers work in doubles and end in
 * toSamples. Noise is seeded from the sheet and cue numbers, or from the track's mood, so repeated
 * runs give the same effects and music.
 */
#include "tools/writers/SoundTree.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "game/core/Movie.h"
#include "game/player/Player.h"
#include "game/sound/CriAu.h"
#include "game/sound/Sound.h"
#include "tools/FixFontGlyphs.h"
#include "tools/writers/CueSheetWriter.h"
#include "tools/writers/MediaWriter.h"

// Handed to posix_spawnp, so that espeak-ng runs with this process's environment.
extern char** environ;

namespace soundtree {

namespace {

// Samples a second of the synthesised effects and the ADX tracks. Spoken cues carry the rate of
// their WAV instead, and the movies' tune is made at 48000.
constexpr int kRATE = 22050;
constexpr double kPI = 3.14159265358979323846;
// The sheets whose cues are spoken.
constexpr int kSHEET_VOICE = 2, kSHEET_SCORE = 5, kSHEET_CHALLENGE = 6, kSHEET_SHOUT = 10;

// A fixed generator for every sound's noise.
struct Noise {
    uint32_t state;
    // The multiplier spreads neighbouring seeds apart, so that cues numbered one after the other
    // do not start on similar noise.
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    double next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, scaled to the range from -1 up to but not including 1; the low bits of
        // such a generator are the least random.
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

std::string lower(std::string s) {
    // The cast matters: tolower is undefined for negative values, which a plain char can hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Scales the signal so that its largest magnitude lands on peak, whatever level the synthesiser
// produced: 0.8 puts it at 26214. peak must not exceed 1, or the result no longer fits 16 bits.
std::vector<int16_t> toSamples(const std::vector<double>& v, double peak) {
    // A tiny floor instead of zero, so that an all-zero signal stays silent and is not divided by
    // zero.
    double top = 1e-9;
    for (double x : v) top = std::max(top, std::fabs(x));
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = static_cast<int16_t>(std::lround(v[i] / top * peak * 32767.0));
    return out;
}

// A one-pole low-pass over the signal, in place.
void lowPass(std::vector<double>& v, double cutoff) {
    // The share of the gap to the input closed at each sample: a cutoff of 900 Hz gives about
    // 0.23. A lower cutoff gives a smaller share and a duller sound.
    const double a = 1.0 - std::exp(-2.0 * kPI * cutoff / kRATE);
    double y = 0;
    for (double& x : v) x = y += a * (x - y);
}

// A decaying noise click that sets off a ringing tone, 0.09 seconds long. strength raises both the
// ring's pitch (1190 Hz at 0.3, 1400 Hz at 1) and the peak level (0.55 and 0.9).
std::vector<int16_t> hit(uint32_t seed, double strength) {
    Noise n(seed);
    std::vector<double> v(size_t(kRATE * 0.09));
    double ring = 0, ringV = 0;
    // The ring's angular step per sample, as the oscillator below advances one sample at a time.
    const double w = 2 * kPI * (1100.0 + 300.0 * strength) / kRATE;
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = double(i) / kRATE;
        const double click = n.next() * std::exp(-t * 180.0);
        // A resonance rung by the click: the strings' ping.
        ringV += -w * w * ring + click * 0.3;
        // Damps the velocity a little at each step, so that the ring dies away instead of sounding
        // on.
        ringV *= 0.995;
        ring += ringV;
        v[i] = click + ring * std::exp(-t * 40.0);
    }
    return toSamples(v, 0.4 + 0.5 * strength);
}

std::vector<int16_t> thud(uint32_t seed, double pitch) {
    Noise n(seed);
    std::vector<double> v(size_t(kRATE * 0.12));
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = double(i) / kRATE;
        // The factor (1 - 2t) makes the pitch fall: the momentary frequency is pitch * (1 - 4t),
        // so 110 Hz drops to about 57 Hz by the end. The noise fades much faster and only colours
        // the attack.
        v[i] = std::sin(2 * kPI * pitch * t * (1.0 - t * 2.0)) * std::exp(-t * 35.0) + 0.15 * n.next() * std::exp(-t * 120.0);
    }
    return toSamples(v, 0.8);
}

// Filters first and fades after, so the low-pass does not smear the envelope. A larger decay gives
// a shorter sound: at 70 the level is down to about 3 percent after 0.05 seconds.
std::vector<int16_t> noiseBurst(uint32_t seed, double seconds, double cutoff, double decay, double peak) {
    Noise n(seed);
    std::vector<double> v(size_t(kRATE * seconds));
    for (double& x : v) x = n.next();
    lowPass(v, cutoff);
    for (size_t i = 0; i < v.size(); ++i) v[i] *= std::exp(-double(i) / kRATE * decay);
    return toSamples(v, peak);
}

// The crowd: noise swelling and fading, with random claps for applause.
std::vector<int16_t> crowd(uint32_t seed, double seconds, bool claps) {
    Noise n(seed);
    std::vector<double> v(size_t(kRATE * seconds));
    for (double& x : v) x = n.next();
    lowPass(v, 1800.0);
    for (size_t i = 0; i < v.size(); ++i) {
        // Here t runs from 0 to 1 over the whole sound, not in seconds: the swell is one half
        // sine, silent at both ends, with three slow flutters whatever the length.
        const double t = double(i) / v.size();
        v[i] *= std::sin(kPI * t) * (0.8 + 0.2 * std::sin(2 * kPI * 3.0 * t));
    }
    // Claps start 200 to 1400 samples apart, about 9 to 63 ms, and last 300 samples. The margin of
    // 400 in the loop's condition keeps the last clap inside the buffer.
    if (claps)
        for (size_t at = 0; at + 400 < v.size(); at += size_t(200 + (n.next() + 1.0) * 600))
            for (size_t i = 0; i < 300; ++i) v[at + i] += n.next() * std::exp(-double(i) / 40.0);
    return toSamples(v, 0.6);
}

// Plays the pitches one after the other, each lasting `each` seconds, with time restarted at every
// note so that each gets its own attack and decay.
std::vector<int16_t> tones(const std::vector<double>& hz, double each, double peak) {
    std::vector<double> v(size_t(kRATE * each * double(hz.size())));
    for (size_t i = 0; i < v.size(); ++i) {
        // Clamped to the last note, in case rounding puts the final samples just past it.
        const size_t k = std::min(hz.size() - 1, size_t(double(i) / (kRATE * each)));
        const double t = double(i) / kRATE - double(k) * each;
        // The last factor ramps the note up over 2.5 ms, which avoids a click at its start.
        v[i] = std::sin(2 * kPI * hz[k] * t) * std::exp(-t * 6.0) * std::min(1.0, t * 400.0);
    }
    return toSamples(v, peak);
}

std::vector<int16_t> squeak(double seconds) {
    std::vector<double> v(size_t(kRATE * seconds));
    double phase = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = double(i) / kRATE;
        // The phase is summed step by step because the pitch moves from 2200 to 3700 Hz;
        // multiplying the momentary pitch by t would sweep too far.
        phase += 2 * kPI * (2200.0 + 1500.0 * t / seconds) / kRATE;
        v[i] = std::sin(phase) * std::sin(kPI * t / seconds);
    }
    return toSamples(v, 0.35);
}

// A blip for the menus, its pitch from the name.
std::vector<int16_t> blip(const std::string& name) {
    // An FNV-1a hash of the name. Its remainder by 24 picks a semitone within two octaves above
    // 440 Hz, so a name keeps its pitch from run to run, though two names may share one.
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    const double base = 440.0 * std::pow(2.0, double(h % 24) / 12.0);
    return tones({base, base * 1.5}, 0.05, 0.5);
}

// ---- voices ----

// The number words of the scores.
const char* const kNUMBER[13] = {"zero", "one", "two",   "three", "four",   "five",  "six",
                                 "seven", "eight", "nine", "ten",  "eleven", "twelve"};

// Turns one side of a score into its spoken word; other numbers pass through as digits for
// espeak-ng to read.
std::string scoreWord(const std::string& s) {
    if (s == "0") return "love";
    if (s == "all") return "all";
    return s;
}

// The character a voice cue of sheet names, through the sound's tables.
long namedCharacter(int sheet, int cue) {
    const long* tables[] = {sound::alVoice_name_, sound::alVoice_advantage_, sound::alVoice_game_,
                            sound::alVoice_gamesetmatch_, sound::alVoice_toserve_};
    for (int t = 0; t < 5; ++t) {
        // Table 0 serves only the voice sheet and the other four only the remaining sheets, as the
        // same cue number can occur on both sides.
        if ((t == 0) != (sheet == kSHEET_VOICE)) continue;
        for (long c = 0; c < 17; ++c)
            if (tables[t][c] == cue) return c;
    }
    return -1;
}

std::string playerName(int sheet, int cue) {
    const long c = namedCharacter(sheet, cue);
    if (c >= 0 && c < player::kROSTER) {
        const std::string n = player::rosterName(c);
        if (!n.empty()) return n;
    }
    // Indices 15 and 16 become the plural when the roster gives no name; a cue found in no table
    // (-1) becomes "player".
    return c >= 15 ? "the players" : "player";
}

std::string words(std::string s) {
    for (char& c : s)
        if (c == '_' || c == '-') c = ' ';
    return s;
}

// espeak-ng's sound of the text: 16-bit mono, 22050 Hz.
bool speak(const std::string& text, int pitch, Sound* out, std::string* error) {
    // Runs espeak-ng with its output on a pipe, collects the whole WAV in memory and cuts out the
    // samples. On failure it returns false with the reason in *error, which must not be null.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return (*error = "no pipe for espeak-ng", false);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string p = std::to_string(pitch);
    // The text goes as a single argument with no shell between, so quotes and spaces in it need no
    // escaping.
    const char* argv[] = {"espeak-ng", "--stdout", "-v", "en", "-s", "160", "-p", p.c_str(), text.c_str(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "espeak-ng", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to be closed before reading: while it is open, the read loop
    // would never see the end of the stream.
    close(pipeFds[1]);
    std::vector<uint8_t> wav;
    if (rc == 0) {
        uint8_t buffer[8192];
        // The pipe is drained before the child is waited for. The other way round, a child blocked
        // on a full pipe and a parent waiting for its exit would hang.
        for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) wav.insert(wav.end(), buffer, buffer + got);
    }
    close(pipeFds[0]);
    int status = 0;
    // When the spawn failed there is no child, and the first test keeps waitpid from being called.
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return (*error = "espeak-ng could not speak \"" + text + "\" (is it installed?)", false);
    // The RIFF header's rate, then the samples after the "data" tag.
    if (wav.size() < 44 || std::memcmp(wav.data(), "RIFF", 4) != 0)
        return (*error = "espeak-ng gave no WAV for \"" + text + "\"", false);
    uint32_t rate = 0;
    std::memcpy(&rate, wav.data() + 24, 4);
    // Chunks start after the 12 bytes of the RIFF header; each has a 4-byte tag and a 4-byte size
    // before its contents, and other chunks may come before "data".
    size_t at = 12;
    while (at + 8 <= wav.size() && std::memcmp(wav.data() + at, "data", 4) != 0) {
        uint32_t size = 0;
        std::memcpy(&size, wav.data() + at + 4, 4);
        at += 8 + size;
    }
    if (at + 8 > wav.size()) return (*error = "espeak-ng's WAV has no data", false);
    at += 8;
    out->rate = static_cast<int>(rate);
    // Everything up to the end of the stream counts as samples; the data chunk's own size is not
    // consulted, since a WAV written to a pipe may not have it filled in.
    out->samples.resize((wav.size() - at) / 2);
    std::memcpy(out->samples.data(), wav.data() + at, out->samples.size() * 2);
    return true;
}

// ---- pictures ----

using mpegwriter::Rgb;

// Draws s from the pixel (x0, y0) with each font dot enlarged to scale x scale pixels. Pixels off
// the picture are dropped one by one, so the text may overhang an edge.
void text(std::vector<Rgb>& px, int width, int height, int x0, int y0, int scale, const std::string& s, Rgb ink) {
    for (size_t k = 0; k < s.size(); ++k) {
        const int code = static_cast<unsigned char>(s[k]) - fixfont::kFirstCode;
        // A character without a glyph leaves a gap, as the position below comes from k and not
        // from the glyphs drawn.
        if (code < 0 || code >= fixfont::kGlyphCount) continue;
        for (int row = 0; row < fixfont::kHeight; ++row)
            for (int col = 0; col < fixfont::kWidth; ++col) {
                if (fixfont::kGlyphRows[code][row][col] != '#') continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int x = x0 + (int(k) * fixfont::kWidth + col) * scale + dx, y = y0 + row * scale + dy;
                        if (x >= 0 && y >= 0 && x < width && y < height) px[size_t(y) * width + x] = ink;
                    }
            }
    }
}

// The court from a camera circling it, the caption below.
void courtPicture(int n, int frames, int width, int height, const std::string& caption, std::vector<Rgb>& px) {
    // A quarter turn over the whole movie, starting at -0.4 radians.
    const double turn = 2 * kPI * n / frames * 0.25 - 0.4;
    const double camX = 20.0 * std::sin(turn), camZ = 28.0 * std::cos(turn), camY = 9.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A ray through the pixel onto the ground y = 0.
            const double sx = (x - width / 2.0) / (height * 0.9), sy = (height * 0.35 - y) / (height * 0.9);
            const double fx = -std::sin(turn), fz = -std::cos(turn);
            // The pixel's ray is the forward direction plus a sideways share; the constant 0.3
            // tilts the view down. At a height of 240, rows 0 to 19 look above the horizon and
            // stay sky.
            const double dx = fx + sx * -fz, dz = fz + sx * fx, dy = sy - 0.3;
            Rgb c{90, 150, 220};  // sky
            if (dy < 0) {
                // Where the ray has dropped from the camera's height to the ground.
                const double t = -camY / dy;
                const double gx = camX + t * dx, gz = camZ + t * dz;
                const bool court = std::fabs(gx) < 5.5 && std::fabs(gz) < 12.0;
                const double lx = std::fabs(gx), lz = std::fabs(gz);
                // Lines widen with distance, 0.11 at t = 20 and 0.17 at t = 40, so that the far
                // ones do not vanish between pixels.
                const double line = 0.06 * t / 20.0 + 0.05;
                const bool white = court && (std::fabs(lx - 5.49) < line || std::fabs(lx - 4.11) < line ||
                                             std::fabs(lz - 11.9) < line || std::fabs(lz - 6.4) < line ||
                                             (lx < line && lz < 6.4) || lz < line * 0.5);
                c = white ? Rgb{240, 240, 240} : court ? Rgb{40, 110, 190} : Rgb{50, 130, 60};
            }
            px[size_t(y) * width + x] = c;
        }
    const int scale = 2;
    const int w = int(caption.size()) * fixfont::kWidth * scale;
    // Centred across, 8 pixels above the lower edge.
    text(px, width, height, (width - w) / 2, height - fixfont::kHeight * scale - 8, scale, caption, Rgb{255, 230, 60});
}

// Writes one file below root, replacing an existing one, and records its relative path only after
// the write succeeded.
bool put(const std::string& root, const std::string& path, const std::vector<uint8_t>& bytes,
         std::vector<std::string>* files, std::string* error) {
    const std::filesystem::path full = std::filesystem::path(root) / path;
    std::error_code ec;
    // The error code is not looked at: if the directory is missing, the stream fails to open and
    // the test below reports it.
    std::filesystem::create_directories(full.parent_path(), ec);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return (*error = "cannot write " + path, false);
    if (files != nullptr) files->push_back(path);
    return true;
}

std::string relative(const char* path) {
    // Works on the text alone, without touching the disk: "./a//b" becomes "a/b".
    return std::filesystem::path(path).lexically_normal().generic_string();
}

}  // namespace

// The words a cue speaks, worked out from its name; empty for numbers out of range and for sheets
// that are not spoken, which sends cueSound on to its synthesisers.
std::string voiceText(int sheet, int cue) {
    if (sheet < 0 || sheet >= kCUE_SHEETS || cue < 0 || cue >= g_seNameCount[sheet]) return {};
    const std::string name = lower(g_strSe_name[sheet][cue]);
    if (sheet == kSHEET_SHOUT) {
        static const char* const kSHOUTS[3] = {"hah", "hup", "yah"};
        // The cue's remainder by 3 picks the shout, while cueSound derives the pitch from cue / 3,
        // so three cues in a row share a pitch.
        return kSHOUTS[cue % 3];
    }
    if (sheet != kSHEET_VOICE && sheet != kSHEET_SCORE && sheet != kSHEET_CHALLENGE) return {};
    // The calls naming a player: a word and the name's number after the
    // cue's number ("077_game01", "plus_name25"), or the boss's four.
    const std::string rest = name.substr(name.find('_') + 1);
    auto named = [&](const char* word) {
        const size_t n = std::strlen(word);
        // The digit right after the word is what tells the calls apart: "game01" matches "game",
        // but "gameset01" and "gamesto" do not.
        return rest.size() > n && rest.compare(0, n, word) == 0 && std::isdigit(static_cast<unsigned char>(rest[n]));
    };
    const bool duke = name.rfind("duke_", 0) == 0;
    if (duke || named("name") || named("advantage") || named("game") || named("gameset") || named("toserve")) {
        const std::string who = playerName(sheet, cue);
        if (named("advantage") || name == "duke_01") return "advantage " + who;
        if (named("gameset") || name == "duke_03") return "game, set and match, " + who;
        if (named("game") || name == "duke_02") return "game, " + who;
        if (named("toserve") || name == "duke_04") return who + " to serve";
        return who;
    }
    if (has(name, "score_")) {
        const std::string s = name.substr(name.find("score_") + 6);
        if (s == "deuce") return "deuce";
        // Two sides of a score: "0-15" becomes "love 15" and "30-all" becomes "30 all".
        const size_t dash = s.find('-');
        if (dash != std::string::npos) {
            const std::string b = s.substr(dash + 1);
            return scoreWord(s.substr(0, dash)) + " " + (b == "all" ? "all" : scoreWord(b));
        }
        // "00a" .. "12b": the numbers of a tie-break.
        const int number = std::atoi(s.c_str());
        return number >= 0 && number <= 12 ? kNUMBER[number] : s;
    }
    // Plain substring tests where the first match wins, so moving a line can change what a name
    // says.
    if (has(name, "fault")) return "fault";
    if (has(name, "out")) return "out";
    if (has(name, "let")) return "let";
    if (has(name, "net")) return "net";
    if (has(name, "first_service")) return "first service";
    if (has(name, "second_service")) return "second service";
    if (has(name, "gamesto")) return "games";
    if (has(name, "tiebreak")) return "tie break";
    // "154_time", "183_cl_start", "206_cl_1st": the words after the number.
    if (rest.rfind("cl_", 0) == 0 || rest.rfind("cs_", 0) == 0) return words(rest.substr(3));
    return words(rest);
}

// Fills *out with the cue's sound. A number out of range or an empty name counts as success with
// no samples, a silent cue; false comes only from speech that failed.
bool cueSound(int sheet, int cue, Sound* out, std::string* error) {
    *out = {};
    if (sheet < 0 || sheet >= kCUE_SHEETS || cue < 0 || cue >= g_seNameCount[sheet]) return true;
    const std::string name = lower(g_strSe_name[sheet][cue]);
    if (name.empty()) return true;
    const std::string said = voiceText(sheet, cue);
    if (!said.empty()) {
        // The umpire low and even, the players' shouts higher by character.
        const int pitch = sheet == kSHEET_SHOUT ? 40 + (cue / 3) * 4 : 35;
        // Returns here, so the rate set by speak is kept and not replaced by kRATE below.
        return speak(said, pitch, out, error);
    }
    // Differs between cues as long as a sheet has no more than 1000 of them.
    const uint32_t seed = static_cast<uint32_t>(sheet * 1000 + cue);
    // Only hit makes use of this; the other synthesisers have fixed levels.
    const double strength = has(name, "_l") ? 1.0 : has(name, "_s") ? 0.3 : 0.6;
    // The order decides for names with several of these parts: one with both "net" and "sensor"
    // gets the net's noise, not a hit. Names matching nothing end at blip, so none is left silent.
    if (has(name, "bounce")) out->samples = thud(seed, has(name, "ex_") ? 150.0 : 110.0);
    else if (has(name, "sensor_net") || has(name, "net")) out->samples = noiseBurst(seed, 0.25, 900.0, 12.0, 0.5);
    else if (has(name, "fens")) out->samples = noiseBurst(seed, 0.3, 3000.0, 10.0, 0.6);
    else if (has(name, "shot") || has(name, "sensor")) out->samples = hit(seed, strength);
    else if (has(name, "stop_hard")) out->samples = squeak(0.15);
    else if (has(name, "foot")) out->samples = noiseBurst(seed, 0.05, 600.0, 70.0, 0.35);
    else if (has(name, "hakushu")) out->samples = crowd(seed, 2.0, true);
    else if (has(name, "kansei") || has(name, "zawazawa")) out->samples = crowd(seed, has(name, "zawazawa") ? 3.0 : 1.6, false);
    else if (has(name, "fanfare") || has(name, "congrat") || has(name, "clear"))
        out->samples = tones({523.25, 659.25, 783.99, 1046.5}, 0.14, 0.6);
    else if (has(name, "coin") || has(name, "credit")) out->samples = tones({987.77, 1318.5}, 0.08, 0.6);
    else if (has(name, "error") || has(name, "_ng") || has(name, "btnno") || has(name, "cancel"))
        out->samples = tones({110.0, 110.0}, 0.1, 0.5);
    else if (has(name, "cntdown")) out->samples = tones({880.0}, 0.1, 0.5);
    else out->samples = blip(name);
    out->rate = kRATE;
    return true;
}

// Builds a loop of 16 beats. Only n's remainder by 3 counts, so tracks 0 and 3 are the same music.
std::vector<int16_t> musicTrack(int n, int rate) {
    // Four bars of four beats at a tempo by the track; a chord a bar, a
    // bass line on the beats and a hi-hat between them.
    static const double kROOTS[3][4] = {{0, 5, 7, 0}, {0, 3, 8, 7}, {0, 7, 9, 5}};
    // The second remainder brings a negative n into 0 to 2 as well: -1 gives 2.
    const int mood = ((n % 3) + 3) % 3;  // title, match, results
    const double bpm = 96.0 + 16.0 * mood;
    const double beat = 60.0 / bpm;
    // Mood 0 has 96 beats a minute, 0.625 seconds each, so its loop is 10 seconds long: 220500
    // samples at 22050.
    const size_t length = size_t(std::lround(rate * beat * 16));
    const double key = 220.0 * std::pow(2.0, double(mood * 5) / 12.0);
    Noise noise(static_cast<uint32_t>(mood));
    // Every pitch a whole number of cycles over the loop, so that its end
    // meets its start.
    const double loop = double(length) / rate;
    // Moves a pitch to the nearest multiple of 1 / loop: in a loop of 10 seconds, 261.63 Hz
    // becomes 261.6 Hz, exactly 2616 cycles.
    auto fit = [loop](double hz) { return std::round(hz * loop) / loop; };
    std::vector<double> v(length);
    for (size_t i = 0; i < length; ++i) {
        const double t = double(i) / rate;
        const int b = int(t / beat);
        const double inBeat = t - b * beat;
        // kROOTS holds semitones above the key, one for each bar; b / 4 is the bar of beat b.
        const double root = key * std::pow(2.0, kROOTS[mood][(b / 4) % 4] / 12.0);
        // Three semitones make a minor chord for mood 1, four a major one for the others.
        const double third = fit(root * std::pow(2.0, (mood == 1 ? 3 : 4) / 12.0)), fifth = fit(root * 1.5);
        double x = 0.25 * (std::sin(2 * kPI * fit(root) * t) + std::sin(2 * kPI * third * t) + std::sin(2 * kPI * fifth * t));
        x += 0.5 * std::sin(2 * kPI * fit(root / 2) * t) * std::exp(-inBeat * 6.0);
        // The hi-hat: 30 ms of noise just after the middle of each beat.
        if (inBeat > beat / 2 && inBeat < beat / 2 + 0.03) x += 0.2 * noise.next();
        v[i] = x;
    }
    // Whole bars: the loop's end meets its start.
    return toSamples(v, 0.5);
}

// The sheet's file as bytes, or empty with the reason in *error. A single cue that fails gives up
// the whole sheet.
std::vector<uint8_t> cueSheet(int sheet, std::string* error) {
    std::string ignored;
    // A caller may pass null; the local string then takes the messages, as the code below writes
    // through the pointer unchecked.
    if (error == nullptr) error = &ignored;
    if (sheet < 0 || sheet >= kCUE_SHEETS) {
        *error = "no cue sheet " + std::to_string(sheet);
        return {};
    }
    std::vector<cuesheet::CueSpec> cues;
    // Silent cues are added as well, so a cue's place in the sheet stays equal to its number.
    for (int c = 0; c < g_seNameCount[sheet]; ++c) {
        Sound s;
        if (!cueSound(sheet, c, &s, error)) return {};
        cuesheet::CueSpec spec{g_strSe_name[sheet][c], 1};
        if (!s.samples.empty()) {
            // Length in sixtieths of a second, rounded up: 1984 samples at 22050 are 5.4 of them
            // and give 6.
            spec.frames = static_cast<uint32_t>((s.samples.size() * 60 + size_t(s.rate) - 1) / size_t(s.rate));
            spec.rate = static_cast<uint32_t>(s.rate);
            spec.pcm = std::move(s.samples);
        }
        cues.push_back(std::move(spec));
    }
    return cuesheet::write(cues);
}

// On failure the files written so far stay on disk, and the list, when given, names those that
// were finished.
bool write(const std::string& root, std::vector<std::string>* files, std::string* error) {
    std::string ignored;
    if (error == nullptr) error = &ignored;
    for (int sheet = 0; sheet < kCUE_SHEETS; ++sheet) {
        const std::vector<uint8_t> bytes = cueSheet(sheet, error);
        // An empty result is how cueSheet signals failure, its message already in *error.
        if (bytes.empty() || !put(root, relative(g_filename[sheet]), bytes, files, error)) return false;
    }
    // Made once and shared, since the tracks repeat these three in turn.
    const std::vector<int16_t> moods[3] = {musicTrack(0, kRATE), musicTrack(1, kRATE), musicTrack(2, kRATE)};
    for (int n = 0; n < sound::kTRACKS; ++n) {
        char path[64];
        std::snprintf(path, sizeof path, "resource/sound/BGM/BGM_%02d.adx", n);
        const std::filesystem::path full = std::filesystem::path(root) / path;
        std::error_code ec;
        // The ADX and movie writers are given full paths and do not go through put, so the
        // directories are made here.
        std::filesystem::create_directories(full.parent_path(), ec);
        if (!mpegwriter::writeAdx(full.string(), moods[n % 3], kRATE, *error)) return false;
        if (files != nullptr) files->push_back(path);
    }
    const struct {
        const char* file;
        int width, height;
    } movies[] = {{movie::kFILE_JAPAN, 320, 240}, {movie::kFILE_JAPAN_WIDE, 424, 240},
                  {movie::kFILE_OTHER, 320, 240}, {movie::kFILE_OTHER_WIDE, 424, 240}};
    constexpr int kFRAMES = 125;
    // Made at 48000, apart from the ADX tracks, and wrapped around by sample index in the callback
    // below, so it can run on for as long as the movie asks.
    const std::vector<int16_t> tune = musicTrack(0, 48000);
    for (const auto& m : movies) {
        const std::string path = relative(m.file);
        const std::filesystem::path full = std::filesystem::path(root) / path;
        std::error_code ec;
        std::filesystem::create_directories(full.parent_path(), ec);
        const bool ok = mpegwriter::writeMovie(
            full.string(), m.width, m.height, kFRAMES,
            [&](int n, std::vector<Rgb>& px) { courtPicture(n, kFRAMES, m.width, m.height, "COURTSIDE", px); },
            [&](int64_t i, int16_t& l, int16_t& r) { l = r = tune[size_t(i) % tune.size()]; }, *error);
        if (!ok) return false;
        if (files != nullptr) files->push_back(path);
    }
    return true;
}

}  // namespace soundtree
