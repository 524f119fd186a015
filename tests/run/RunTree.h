// The project's whole resource tree with its sounds, written once for every
// process of a test program: into a folder beside the program, renewed when
// the program is newer than it (writing the sounds takes half a minute under
// the sanitizer, and every test case runs in a process of its own).
#pragma once

#include <string>

namespace runtest {

// The folder holding "resource/..."; empty when it could not be written.
const std::string& runTree();

}  // namespace runtest
