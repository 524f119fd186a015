// The 40 language tables of the project's own tree, in English: per row the
// keyword (the name of the effect text table its variants bind to), the
// default records (the text box's variables in order, as the screens read
// them) and the replace records the screens, the boards, the card windows
// and the name-entry keyboard look up by their two keys. Deterministic.
//
//     const std::string bytes = languagetree::bytes(16);   // game_info.bin
//     bool ok = languagetree::write("/tmp/game", &files);   // "resource/language/..."
#pragma once

#include <string>
#include <vector>

#include "tools/writers/LanguageTableWriter.h"

namespace languagetree {

constexpr unsigned long kROWS = 40;

// The row's keyword: "GameInfo" for the boards' row 16, else its file's
// name without folder and ".bin" ("CharaData_txtDB" for row 0); empty past
// the last row.
std::string keyword(unsigned long row);

// The row's file, relative to the tree's root ("resource/language/...");
// empty past the last row.
std::string path(unsigned long row);

// The row's table (an empty one past the last row) and its file's bytes.
testsupport::LanguageTable table(unsigned long row);
std::string bytes(unsigned long row);

// Every table to root's "resource/language/"; the relative paths written
// go to files. False when a file could not be written.
bool write(const std::string& root, std::vector<std::string>* files = nullptr);

}  // namespace languagetree
