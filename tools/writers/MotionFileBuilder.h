// Packed motion files and a skeleton-only player model, for the tests of the
// motion loader and of what plays the players' motions. A packed file is
// animation database files one after the other; the kinds of entry a test
// needs are built from the animation fixture (tools/writers/AnimFixture.h):
//
//     motionfile::Entries e = motionfile::playerSet(682);   // every id
//     e[3] = motionfile::run(40, {0, 0, 2});
//     scenefixture::Bytes file = motionfile::pack(e);
//
// Building entries needs the animation library's classes registered (the
// object system running).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/serial/Math.h"
#include "tools/writers/AnimFixture.h"
#include "tools/writers/SkeletonFixture.h"

namespace motionfile {

using Bytes = scenefixture::Bytes;
using Entries = std::vector<animfixture::Database>;

// The player skeleton's 31 needed nodes, root ("bobobone") first.
const std::vector<std::string>& playerNodes();

// A stand loop: every node still at its rest place, "bobobone" included.
animfixture::Database stand(int32_t frames = 60);
// A run: "bobobone" travels by `step` a frame from the origin.
animfixture::Database run(int32_t frames, _sSerial::_sVector3d step);
// A swing: the racket arm moves, with the impact at `impact` (the racket
// node's x peaks there); "bobobone" stays.
animfixture::Database swing(int32_t frames, int32_t impact);
// A serve: "bobobone" still, the racket rising to its top at `impact`.
animfixture::Database serve(int32_t frames, int32_t impact);

// count entries: stand loops with names "entry N", runs at 0..8, swings at
// 45..441 (impact frame 40), serves at 456..471; for other files (ball,
// morph, trophy) stand loops throughout.
Entries playerSet(long count);
Entries standSet(long count);

// The entries' database files, each written little-endian, one after the
// other. Empty when writing one fails.
Bytes pack(const Entries& entries);
// One entry's file.
Bytes entry(const animfixture::Database& spec);

// A player model with only the skeleton "Reference" of the 31 needed nodes
// (a chain under "bobobone"), written as a model file; empty when writing
// fails.
skeletonfixture::Scene playerSkeleton();
Bytes playerModel();

}  // namespace motionfile
