/*
 * Turns a played match into lines of text and reads such text back. For each point the writer puts
 * down the starts, one line of run-length coded keys per slot, and marks, which are samples of a
 * running hash over the frames. The reader takes the keys lines in the same slot order and refuses
 * a text whose keys do not fill the stated frames. It builds the match in locals and hands it over
 * at the very end, so a refused text leaves the caller's set-up and match as they were.
 */
#include "tests/game/match/MatchRecording.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testsupport {

namespace {

// The reader compares the whole first line with this, number included, so a changed header makes
// it refuse the recordings already written.
constexpr const char* kHEADER = "courtside recorded match 1";

// The lever values a brain hands its player: straight and diagonal.
constexpr float kDIAG = 0.70710677f;
// Letter i stands for value i of kVALUES. The loops in codeOf() and readLever() count these five,
// so a new value has to be added in all of these places.
constexpr char kCODES[] = "0+-pm";
constexpr float kVALUES[] = {0.0f, 1.0f, -1.0f, kDIAG, -kDIAG};

int codeOf(float v) {
    for (int i = 0; i < 5; ++i)
        if (v == kVALUES[i]) return i;
    return -1;
}

// Hexadecimal notation loses no bits: the widening to double is exact, and strtof gives the same
// float back.
std::string hexFloat(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(v));
    return text;
}

// A straight or diagonal lever value as its letter, any other (a brain's
// aim on the serve) exactly, in brackets.
std::string leverCode(float v) {
    const int c = codeOf(v);
    return c >= 0 ? std::string(1, kCODES[c]) : "[" + hexFloat(v) + "]";
}

// Reads one lever value at `at` of the token, moving past it.
bool readLever(const std::string& token, size_t& at, float* v) {
    // On failure `at` and `*v` may already have changed, so the caller has to drop the whole
    // token.
    if (at >= token.size()) return false;
    if (token[at] == '[') {
        const size_t end = token.find(']', at);
        if (end == std::string::npos) return false;
        const std::string number = token.substr(at + 1, end - at - 1);
        char* stop = nullptr;
        *v = std::strtof(number.c_str(), &stop);
        at = end + 1;
        // The number has to fill the brackets: trailing characters leave `stop` short of the end.
        // Infinities and NaN do parse, and are refused by isfinite.
        return !number.empty() && stop == number.c_str() + number.size() && std::isfinite(*v);
    }
    for (int i = 0; i < 5; ++i)
        if (token[at] == kCODES[i]) {
            *v = kVALUES[i];
            ++at;
            return true;
        }
    return false;
}

}  // namespace

// The hash runs on from mark to mark, so one differing frame also changes the marks after it, and
// the first mark that differs shows where play parted. The last frame gets a mark even when the
// block is not full: with a mark every 16 frames, 40 frames give three, after 16, 32 and 40.
std::vector<uint32_t> marksOf(const PlayedPoint& point) {
    std::vector<uint32_t> out;
    uint32_t h = 2166136261u;
    for (size_t f = 0; f < point.hashes.size(); ++f) {
        h = (h ^ point.hashes[f]) * 16777619u;
        if ((f + 1) % kMARK_FRAMES == 0 || f + 1 == point.hashes.size()) out.push_back(h);
    }
    return out;
}

// Returns an empty text when a key cannot be written, dropping the lines already made; `error` may
// be null.
std::string writeRecording(const TreeMatch& s, const PlayedMatch& played, std::string* error) {
    std::ostringstream out;
    out << kHEADER << "\n";
    out << "setup type " << s.type << " players " << s.players << " games " << s.games << " difficulty "
        << s.difficulty << " stage " << s.stage << " characters";
    for (long c : s.characters) out << " " << c;
    out << " seed " << s.seed << "\n";
    out << "result games " << played.games[0] << " " << played.games[1] << " winner " << played.winner << "\n";
    for (size_t i = 0; i < played.points.size(); ++i) {
        const PlayedPoint& p = played.points[i];
        out << "point " << i << " frames " << p.keys.size() << " winner " << p.winner << "\n";
        for (long slot = 0; slot < s.players; ++slot) {
            const _sSerial::_sVector3d& at = p.start[static_cast<size_t>(slot)];
            out << "start " << slot << " " << hexFloat(at.x) << " " << hexFloat(at.y) << " " << hexFloat(at.z) << "\n";
        }
        for (long slot = 0; slot < s.players; ++slot) {
            out << "keys " << slot;
            // No token is empty, so the first frame starts a run, and the flush before it writes
            // nothing because `run` is still 0.
            std::string last;
            long run = 0;
            // A run of one goes without a count. Three frames of "+00", one of "+01" and sixteen
            // more of "+00" become "3*+00 +01 16*+00".
            auto flush = [&] {
                if (run == 0) return;
                out << " ";
                if (run > 1) out << run << "*";
                out << last;
            };
            for (const std::array<FrameKeys, 4>& frame : p.keys) {
                const FrameKeys& k = frame[static_cast<size_t>(slot)];
                // Each switch gets a single bit below, and the reader takes finite lever values
                // alone, so anything else is refused here.
                if (!std::isfinite(k.x) || !std::isfinite(k.z) || k.a > 1 || k.b > 1 || k.c > 1) {
                    if (error != nullptr) *error = "point " + std::to_string(i) + ": a key the recording cannot hold";
                    return {};
                }
                // The switches share one digit, a as 1, b as 2 and c as 4: b and c held together
                // give 6.
                const std::string token = leverCode(k.x) + leverCode(k.z) + static_cast<char>('0' + (k.a | k.b << 1 | k.c << 2));
                if (token == last) {
                    ++run;
                    continue;
                }
                flush();
                last = token;
                run = 1;
            }
            // The last run has no following token to push it out.
            flush();
            out << "\n";
        }
        out << "marks";
        for (uint32_t m : marksOf(p)) {
            char text[16];
            std::snprintf(text, sizeof text, " %08" PRIx32, m);
            out << text;
        }
        out << "\n";
    }
    return out.str();
}

bool readRecording(const std::string& text, TreeMatch* setup, PlayedMatch* played, std::string* error) {
    auto fail = [&](const std::string& why, long line) {
        if (error != nullptr) *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    std::istringstream in(text);
    std::string line;
    long number = 0;
    TreeMatch s;
    PlayedMatch m;
    long keyLines = 0;
    // True before the first point as well, so that the first "point" line passes.
    auto keysComplete = [&] { return m.points.empty() || keyLines == s.players; };
    if (!std::getline(in, line) || line != kHEADER) return fail("not a recorded match", 1);
    ++number;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string word;
        // Blank lines and lines starting with # are skipped, but counted, so the line number in an
        // error matches the text.
        if (!(words >> word) || word[0] == '#') continue;
        if (word == "setup") {
            std::string t, p, g, d, st, c, sd;
            words >> t >> s.type >> p >> s.players >> g >> s.games >> d >> s.difficulty >> st >> s.stage >> c;
            for (long& ch : s.characters) words >> ch;
            words >> sd >> s.seed;
            if (!words || t != "type" || p != "players" || g != "games" || d != "difficulty" || st != "stage" ||
                c != "characters" || sd != "seed" || s.players < 1 || s.players > 4)
                return fail("a bad set-up", number);
        } else if (word == "result") {
            std::string g, w;
            words >> g >> m.games[0] >> m.games[1] >> w >> m.winner;
            if (!words || g != "games" || w != "winner") return fail("a bad result", number);
        } else if (word == "point") {
            // Checked when the next point begins, since only then is it known that no more keys
            // lines follow for the last one.
            if (!keysComplete()) return fail("a point without every slot's keys", number);
            keyLines = 0;
            long index = 0, frames = 0;
            std::string f, w;
            PlayedPoint& p = m.points.emplace_back();
            words >> index >> f >> frames >> w >> p.winner;
            // The new point is already in the list, so its index has to be one less than the size.
            // The upper limit keeps a damaged count from asking for a huge allocation.
            if (!words || f != "frames" || w != "winner" || index + 1 != static_cast<long>(m.points.size()) ||
                frames < 1 || frames > 100000)
                return fail("a bad point", number);
            p.keys.assign(static_cast<size_t>(frames), {});
        } else if (m.points.empty()) {
            // The branches below work on m.points.back(), which needs a point to exist.
            return fail("'" + word + "' before the first point", number);
        } else if (word == "start") {
            long slot = -1;
            std::string x, y, z;
            words >> slot >> x >> y >> z;
            if (!words || slot < 0 || slot >= s.players) return fail("a bad start", number);
            m.points.back().start[static_cast<size_t>(slot)] = {std::strtof(x.c_str(), nullptr),
                                                                std::strtof(y.c_str(), nullptr),
                                                                std::strtof(z.c_str(), nullptr)};
        } else if (word == "keys") {
            long slot = -1;
            // Slots have to come in order from 0; a repeated or skipped one is refused.
            if (!(words >> slot) || slot != keyLines) return fail("a bad keys line", number);
            ++keyLines;
            PlayedPoint& p = m.points.back();
            size_t f = 0;
            std::string token;
            while (words >> token) {
                long run = 1;
                const size_t star = token.find('*');
                if (star != std::string::npos) {
                    // strtol stops at the star: "16*+00" gives 16 and leaves "+00". A star with no
                    // count before it gives 0, refused below.
                    run = std::strtol(token.c_str(), nullptr, 10);
                    token = token.substr(star + 1);
                }
                FrameKeys k;
                size_t at = 0;
                // After the two lever values exactly one character may be left, the switches'
                // digit; the length is tested before that character is read.
                if (run < 1 || !readLever(token, at, &k.x) || !readLever(token, at, &k.z) || at + 1 != token.size() ||
                    token[at] < '0' || token[at] > '7')
                    return fail("a bad key '" + token + "'", number);
                const int b = token[at] - '0';
                k.a = b & 1, k.b = (b >> 1) & 1, k.c = (b >> 2) & 1;
                // Tested before the run is written out, so a count too large cannot write past the
                // point's frames.
                if (f + static_cast<size_t>(run) > p.keys.size()) return fail("more keys than frames", number);
                for (long r = 0; r < run; ++r) p.keys[f++][static_cast<size_t>(slot)] = k;
            }
            if (f != p.keys.size()) return fail("fewer keys than frames", number);
        } else if (word == "marks") {
            std::string mark;
            while (words >> mark) m.points.back().marks.push_back(static_cast<uint32_t>(std::strtoul(mark.c_str(), nullptr, 16)));
        } else {
            return fail("'" + word + "' is not a line of a recording", number);
        }
    }
    if (m.points.empty()) return fail("no points", number);
    // The last point has no "point" line after it to make this check.
    if (!keysComplete()) return fail("a point without every slot's keys", number);
    *setup = s;
    *played = m;
    return true;
}

}  // namespace testsupport
