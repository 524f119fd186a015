// A recorded match as a small text file: the set-up, and per point where
// the players stood at its start, the keys each brain handed its player
// frame by frame (run-length coded) and marks of the frames' hashes (the
// running hash of the point's frames, every kMARK_FRAMES frames and at its
// last). Played again on its keys, a match must give the same marks: any
// change to how the game plays shows as a mark that differs.
//
//     courtside recorded match 1
//     setup type 0 players 2 games 1 difficulty 3 stage 4 characters 0 1 2 3 seed 5
//     result games 1 0 winner 0
//     point 0 frames 192 winner 0
//     start 0 0x1.4p+3 0x0p+0 0x1.f36666p+6
//     keys 0 12*000 3*0-1 ...          lever x, lever z (0 + - p m), buttons a|b<<1|c<<2
//     marks 0 1a2b3c4d ...              marks of slot 0's line: the point's, not a slot's
#pragma once

#include <string>

#include "tests/game/match/MatchOnTree.h"

namespace testsupport {

constexpr long kMARK_FRAMES = 16;

// The marks of a played point's frame hashes.
std::vector<uint32_t> marksOf(const PlayedPoint& point);

// The text of a match; empty with the reason in `error` when a key value
// has no code.
std::string writeRecording(const TreeMatch& setup, const PlayedMatch& played, std::string* error);

// Reads a recording: the set-up, and the points with their start places,
// keys and marks (frame hashes are not kept). False with the reason in
// `error` when the text is not one.
bool readRecording(const std::string& text, TreeMatch* setup, PlayedMatch* played, std::string* error);

}  // namespace testsupport
