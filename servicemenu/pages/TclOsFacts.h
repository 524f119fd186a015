// What the system information takes from the cabinet's system files and
// tools, worked out in C++ from their text (never through a shell). Every
// parser stays inside the text it is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tclos {

// At most limit bytes of a read, less a final line end.
std::string readText(std::string_view read, size_t limit);
// The decimal number at the start of at most limit bytes (after blanks and
// an optional sign), as the C library reads it; 0 when there is none.
int32_t leadingDecimal(std::string_view text, size_t limit);

// The second field of every "MemTotal" line of the memory table, one a line.
std::string memTotalLines(std::string_view meminfo);
// The sixth field of the line after the first one that names the graphics
// slot, with that line's number in front as grep -n marks it; one line, or
// nothing without such a line.
std::string graphicsDeviceLine(std::string_view procPci);
// The third '%'-separated field of every line holding needle (a line
// without '%' whole), one a line.
std::string cutLines(std::string_view text, std::string_view needle);

// The sound controller's name from the PCI list: the Creative line, else
// (when that gives 9 bytes or fewer) the generic audio line; at most 64
// bytes less a final line end.
std::string soundBoard(std::string_view lspci);
// Whether the PCI list has a line holding needle.
bool listed(std::string_view text, std::string_view needle);
// Whether a tool, run from its argument vector through the command runner,
// lists a line holding needle ("lsmod" and "basebd": the base board's
// driver is loaded).
bool toolLists(const char* tool, const char* needle);

}  // namespace tclos
