// The effect pairs of the project's own resource tree: a data block
// (".vkd") and a resource block (".vkr") for every effect entry of the
// start-up file list, so that every screen, the HUD, the boards and the card
// windows have what they start. Each is a plain layout on the screen pass
// (its own plain camera, pixels about the centre): per trunk one branch that
// starts with the trunk and holds a coloured panel and a text box for every
// text table the game binds on that effect (by the language row's keyword,
// or by the fixed names the screens use), its variables one to a line; and
// one branch without leaves for every branch id the screens start, finish or
// steer, so that no ask misses. Trunks run until the screen drops them,
// except where a screen waits for the end (the start-up notice, the logos)
// or the effect is played again on every hit (the hit marks, on the court:
// no panel): those end at a fixed frame. Deterministic.
//
//     effecttree::Rows rows = effecttree::rowsOf("/tmp/game");   // after the language tables
//     bool ok = effecttree::write("/tmp/game", &files);           // "resource/sprite/..."
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/EffectBuilder.h"

namespace effecttree {

// The branch every trunk starts with (no screen asks for it), and the ids
// 0 .. kBRANCH_IDS - 1 of the branches the screens may ask for.
constexpr int32_t kBASE_BRANCH = 1000;
constexpr int32_t kBRANCH_IDS = 160;
// The trunk end of an effect that runs until it is dropped.
constexpr float kRUNS = -1.0f;

// A text table the game binds variants to: a language row's (its keyword
// and variant count come from the tree's table of that row) or a fixed name
// with its count.
struct Slot {
    long row = -1;
    const char* name = nullptr;
    uint32_t count = 0;
};

struct Effect {
    int entry = 0;  // the data entry of the start-up list
    int trunks = 1;
    float end = kRUNS;
    std::vector<Slot> slots;
};

// Every effect entry of the start-up list, ascending.
const std::vector<Effect>& effects();
// Null for an entry that is no effect pair.
const Effect* effect(int entry);

// A resolved text table: its name and the variables it prints.
struct Text {
    std::string keyword;
    uint32_t count = 0;
};
// Per language row, its keyword and variant count as the game reads them.
using Rows = std::vector<Text>;
// The rows of the language tables under root (a row that does not read
// has an empty keyword and no variants).
Rows rowsOf(const std::string& root);
// The text tables of an effect, in resource order.
std::vector<Text> texts(const Effect& e, const Rows& rows);

// The resource slots: the panel's texture first, then the text tables,
// then the screen pass's two cameras (wide and 4:3).
constexpr int32_t kTEXTURE_SLOT = 0;
int32_t cameraSlot(size_t tables);

effectbuilder::Block data(const Effect& e, const Rows& rows);
// Scene files at `version` as in resourcetree::writeFull. The object system
// is started if it is not running.
effectbuilder::Block resources(const Effect& e, const Rows& rows, uint32_t version = 0x04112904);

// Every pair under root, with the keywords of the language tables already
// written there; the relative paths written go to files. False when a file
// could not be made or written.
bool write(const std::string& root, std::vector<std::string>* files = nullptr, uint32_t version = 0x04112904);

}  // namespace effecttree
