// What the system test menus read of the boot loader's leavings: the fields
// of the installed image's header in "GBID" and the first lines of the
// small text files under "/tmp/vornboot". All of it is outside text: read
// bounded, copied as text, numbers range-checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tclboot {

constexpr const char* kBOOT_FILE = "/tmp/vornboot/vornboot";
constexpr const char* kTESTMODE_FILE = "/tmp/vornboot/testmode";
constexpr uint32_t kHEADER_SIZE = 512;
constexpr size_t kLINE_MAX = 255;
constexpr int kCOST_COUNT = 8;
constexpr size_t kCOST_NAME_SIZE = 32;

// The first line of a text, at most 255 characters, its line end kept; a
// NUL ends it early.
std::string firstLine(const char* data, size_t size);
// The first line of a file under "/tmp" (through the temporary-folder
// seam); false when the file cannot be opened or read.
bool readFirstLine(const char* path, std::string* line);

// The installed major version: a decimal 0 to 255 after optional blanks.
bool parseMajor(const std::string& line, int* major);
// A release date "year/month/day" of a line longer than 10 characters;
// year 0 to 9999, month and day 0 to 99.
bool parseReleaseDate(const std::string& line, int* year, int* month, int* day);

// Fields of the header in a cleared 512-byte buffer.
std::string headerTitle(const uint8_t* header);      // 63 characters at most
std::string headerGameId(const uint8_t* header);     // 4 characters at most
std::string headerProgramType(const uint8_t* header);
// Cost name n (0 to 7) as plain text.
std::string headerCostName(const uint8_t* header, int n);

// An integer item's caption: "%d " and the name with every '%' doubled,
// cut whole so that the cursor mark and it stay within size - 1.
std::string costCaption(const std::string& name, size_t size);

}  // namespace tclboot
