// The files and folders of the emulated cabinet's state directory belong to
// the person who runs it. Nothing here follows a symbolic link, shortens or
// grows a file, or writes into anything but a plain file with one name;
// what cannot be used is refused with a reason that names it.
#pragma once

#include <cstdint>
#include <string>

namespace emu {

struct StateEntry {
    enum Kind : uint8_t {
        kFolder,
        kFile,     // a plain file
        kMemory,   // written into: a plain file with no other name, of exactly size bytes
    };
    const char* name;   // relative to the state directory
    Kind kind;
    uint32_t size;      // kMemory only
};

// What stands at dir/name, looked at without following a link. exists
// tells whether anything is there. Empty when it may be used (nothing
// there, or the right kind of thing), else why not.
std::string checkStateEntry(const std::string& dir, const StateEntry& entry, bool* exists);

// Maps dir/name, a memory of exactly size bytes. A missing file is made
// whole (every byte fill) under a temporary name and then linked into
// place, so that no short file ever stands under its name. Null, with the
// reason in why (may be null), when the file cannot be used. prepare (may
// be null) writes what a new memory holds beyond its fill, before it is linked.
uint8_t* mapStateMemory(const std::string& dir, const char* name, uint32_t size, uint8_t fill, std::string* why,
                        void (*prepare)(uint8_t* memory) = nullptr);
// Writes the memory back and unmaps it; memory becomes null.
void unmapStateMemory(uint8_t*& memory, uint32_t size);

// Opens dir/name, a plain file, for reading. -1 when it cannot be used:
// missing is set when nothing is there, else why says what is.
int openStateFile(const std::string& dir, const char* name, std::string* why, bool* missing);

enum class StateRead : uint8_t {
    kRead,      // the whole file
    kMissing,   // nothing there
    kRefused,   // not a plain file, or unreadable: why says which
    kCut,       // longer than the limit: its first limit bytes
};
// Reads dir/name, a plain file, up to limit bytes.
StateRead readStateFile(const std::string& dir, const char* name, uint32_t limit, std::string* out,
                        std::string* why);

// Replaces dir/name with text: written to dir/temp, created afresh (a
// leftover plain file of that name is removed first, anything else there
// refuses), then renamed over it.
bool replaceStateFile(const std::string& dir, const char* name, const char* temp, const std::string& text,
                      std::string* why);

}  // namespace emu
