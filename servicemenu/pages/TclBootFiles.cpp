/*
 * Turns boot data into plain strings and range-checked numbers. Text files are read through the
 * temporary-folder device into one bounded line, which the parsers scan with a shared decimal
 * reader. Header fields are cut from the caller's buffer at fixed offsets, so it must hold the
 * whole header. The parsers write their outputs only on success.
 */
#include "servicemenu/pages/TclBootFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cabinet/amDisk.h"
#include "device/board/Devices.h"

namespace tclboot {

namespace {

// A bounded decimal after optional blanks; the position after its digits.
bool decimal(const std::string& text, size_t* at, int maximum, int* value) {
    // Works on a copy of the position, so a failure leaves both position and value as they were.
    size_t i = *at;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t first = i;
    long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Checked after each digit, so v cannot overflow however long the run is: with maximum
        // 255, "9999" is refused at its third digit.
        if (v > maximum) return false;
    }
    if (i == first) return false;
    *value = int(v);
    *at = i;
    return true;
}

std::string text(const uint8_t* bytes, size_t size) {
    return std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), size));
}

}  // namespace

std::string firstLine(const char* data, size_t size) {
    std::string line;
    for (size_t i = 0; i < size && line.size() < kLINE_MAX && data[i] != '\0'; ++i) {
        line += data[i];
        if (data[i] == '\n') break;
    }
    return line;
}

bool readFirstLine(const char* path, std::string* line) {
    const char* kTmp = "/tmp/";
    if (std::strncmp(path, kTmp, 5) != 0 || std::strstr(path, "/..") != nullptr) return false;
    device::TempFolders* temp = device::devices().temp;
    const char* base = temp ? temp->hostFolder("/tmp") : nullptr;
    if (base == nullptr) return false;
    // Skipping 4 characters drops "/tmp" but keeps the slash: "/tmp/vornboot/testmode" becomes the
    // host folder plus "/vornboot/testmode".
    std::string host = std::string(base) + (path + 4);
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO.
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char buffer[kLINE_MAX];
    ssize_t n;
    do {
        n = read(fd, buffer, sizeof(buffer));
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n < 0) return false;
    *line = firstLine(buffer, size_t(n));
    return true;
}

bool parseMajor(const std::string& line, int* major) {
    size_t at = 0;
    return decimal(line, &at, 255, major);
}

bool parseReleaseDate(const std::string& line, int* year, int* month, int* day) {
    // "2024/01/15" alone has 10 characters and is refused; with its line end kept it has 11 and
    // passes.
    if (line.size() <= 10) return false;
    size_t at = 0;
    int y, m, d;
    if (!decimal(line, &at, 9999, &y) || at >= line.size() || line[at++] != '/') return false;
    if (!decimal(line, &at, 99, &m) || at >= line.size() || line[at++] != '/') return false;
    if (!decimal(line, &at, 99, &d)) return false;
    *year = y;
    *month = m;
    *day = d;
    return true;
}

std::string headerTitle(const uint8_t* header) { return text(header + AM_DISK_BOOTID_TITLE, 63); }

std::string headerGameId(const uint8_t* header) { return text(header + AM_DISK_BOOTID_GAME_ID, 4); }

std::string headerProgramType(const uint8_t* header) {
    uint8_t model = header[AM_DISK_BOOTID_MODEL];
    if (model == 0) return "CLIENT";
    if (model == 1) return "SERVER";
    char hex[3];
    std::snprintf(hex, sizeof(hex), "%02X", model);
    return hex;
}

std::string headerCostName(const uint8_t* header, int n) {
    if (n < 0 || n >= kCOST_COUNT) return std::string();
    return text(header + AM_DISK_BOOTID_COST_NAMES + kCOST_NAME_SIZE * size_t(n), kCOST_NAME_SIZE);
}

std::string costCaption(const std::string& name, size_t size) {
    // Room for the cursor mark "->" and the NUL.
    size_t room = size > 3 ? size - 3 : 0;
    std::string caption = "%d ";
    for (char c : name) {
        size_t width = c == '%' ? 2 : 1;
        // A '%' goes in as a whole pair or not at all, since half a pair would change the format.
        // With size 10 the room is 7, and "A%BC" gives "%d A%%B".
        if (caption.size() + width > room) break;
        caption.append(width, c);
    }
    return caption;
}

}  // namespace tclboot
