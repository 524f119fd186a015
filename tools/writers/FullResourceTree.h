// The project's own complete resource tree, made by code ("programmer's
// art"): the eight stages (court surface, lines, net, stadium walls and
// boards; collision walls; camera and scene texts), the ball models, the
// officials, trophies and gear models, the players (a jointed figure in one
// colour scheme per character, with every node the motion, IK, racket, head
// and face code names, and a racket), packed motion files with an entry for
// every name of the motion tables (procedural idle, start, run, stop and
// side-step cycles by the run table's kind, direction and steps; swings whose
// racket arm sweeps through the swing table's impact frame), the ten fonts
// rendered from DejaVu Sans (tools/TypefaceFont.h), and
// on top of the smallest start-up tree (tools/writers/ResourceTree.h), whose
// files it writes with the same code, its empty language tables replaced by
// the English ones (tools/writers/LanguageTree.h). Deterministic: the same
// bytes on every run. The object system is started if it is not running.
//
//     std::vector<std::string> files;
//     bool ok = resourcetree::writeFull("/tmp/game", &files);   // "resource/..."
#pragma once

#include <string>
#include <vector>

#include "tools/writers/AnimFixture.h"
#include "tools/writers/MeshWriter.h"

namespace resourcetree {

// False when a file could not be made or written. The relative paths
// written go to files, sorted, each once. The scene files are written at
// `version` (0x04112904, brought up on GL as the game does; 0x04112905 for
// tests without a GL context); only their version word differs.
bool writeFull(const std::string& root, std::vector<std::string>* files = nullptr, uint32_t version = 0x04112904);

// The pieces, for tests that want one of them.
// Character 0..14; version as meshwriter::Model.
meshwriter::Model playerModel(long chara, uint32_t version = 0x04112904);
meshwriter::Model stageModel(int stage, bool doubles, uint32_t version = 0x04112904);
// A character's shirt colour and a stage's court surface colour
// (0xAARRGGBB), by which pictures tell them.
uint32_t shirtColour(long chara);
uint32_t surfaceColour(int stage);
std::string cameraText(int stage);
std::string sceneText(int stage);
// The player motion of one entry of the player motion table.
animfixture::Database playerMotion(long index);
// The ball motion of one entry of the ball motion table: the serve's
// tosses from the free hand, its dribble, the ball held otherwise.
animfixture::Database ballMotion(long index);
// The player figure's rest offsets by node name ({0, 0, 0} for a name it
// does not have).
_sSerial::_sVector3d restOffset(const std::string& node);

}  // namespace resourcetree
