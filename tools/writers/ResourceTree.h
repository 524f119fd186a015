// Writes the smallest resource tree the game starts on, under a folder that
// becomes the game's working directory: the player database files (images
// of the built-in tables), the AI tuning files (images of the built-in
// tables), the packed motion files, the characters' base
// models (skeleton only), every
// entry of the effect start-up list (textures, effect pairs whose effect
// runs a few frames and ends, animation files), the language tables, the
// ball model, the cloth targets and the cue sheets. The object system must
// be running (the scene and animation files are written through it).
//
//     ASSERT_TRUE(testsupport::writeResourceTree(dir));
//     std::filesystem::current_path(dir);
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Relative paths ("./resource/...") of every file written.
std::vector<std::string> resourceTreeFiles();
// False when a file could not be made or written.
bool writeResourceTree(const std::string& root);

}  // namespace testsupport
