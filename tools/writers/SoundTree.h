// The sound and movie part of the project's own resource tree: the 14 cue
// sheets with a sound for every cue (synthesised by kind from the cue's
// name: a filtered click for a hit, a low thud for a bounce, noise for the
// net and the crowd, taps for feet, blips, dings and fanfares for the
// menus; the umpire's calls, the players' names and the shot shouts spoken
// by espeak-ng), the 92 music tracks as short ADX loops (three moods), and the four
// attract movies (a court seen from a moving camera with a caption) as
// MPEG-1 program streams. Deterministic: fixed seeds and encoder settings
// (espeak-ng and FFmpeg of one version give the same bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundtree {

// One cue's sound: mono samples at rate (none: silent).
struct Sound {
    std::vector<int16_t> samples;
    int rate = 22050;
};

// The sound of cue of sheet (as the game's cue-name tables name it); false
// when the voice could not be spoken.
bool cueSound(int sheet, int cue, Sound* out, std::string* error);
// The text the umpire or the player speaks for a voice cue; empty for a cue
// that is not spoken.
std::string voiceText(int sheet, int cue);
// Music track n (0..91): a loop of four bars in one of three moods by n
// mod 3 (title, match, results).
std::vector<int16_t> musicTrack(int n, int rate);

// The bytes of cue sheet `sheet` (0..13) as the tree holds it; empty, with
// the error, when a voice could not be spoken.
std::vector<uint8_t> cueSheet(int sheet, std::string* error);

// Writes everything under root; the relative paths written go to files.
bool write(const std::string& root, std::vector<std::string>* files, std::string* error);

}  // namespace soundtree
