/*
 * Turns the text of system files and tool output into short strings, a number or a yes-or-no
 * answer. The line parsers share eachLine, which hands them views into the caller's text, and
 * their callbacks return false to stop early. String results are built as new strings, so they
 * outlive the text they came from. toolLists alone goes outside: it runs a tool into a fixed
 * buffer and searches the output with listed.
 */
#include "servicemenu/pages/TclOsFacts.h"

#include <cstring>
#include <vector>

#include "device/shell/Runner.h"

namespace tclos {

namespace {

constexpr std::string_view kGraphicsSlot = "Bus  1, device   0, function  0:";
constexpr std::string_view kCreative = "Multimedia audio controller: %Creative";
constexpr std::string_view kAudio = "Multimedia audio controller:";

bool blank(char c) { return c == ' ' || c == '\t'; }

// Calls f(line, number) for every line, numbered from 1.
template <class F>
void eachLine(std::string_view text, F f) {
    uint32_t number = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Text that ends in a line end gives no extra empty line after it, and empty text gives no
        // call at all.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!f(line, ++number)) return;
    }
}

// Blank-separated field n (from 1), as awk splits; empty when missing.
std::string_view awkField(std::string_view line, uint32_t n) {
    size_t i = 0;
    for (uint32_t k = 1;; ++k) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size()) return {};
        size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        if (k == n) return line.substr(start, i - start);
    }
}

}  // namespace

std::string readText(std::string_view read, size_t limit) {
    std::string text(read.substr(0, limit));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

int32_t leadingDecimal(std::string_view text, size_t limit) {
    text = text.substr(0, limit);
    size_t i = 0;
    while (i < text.size() && (blank(text[i]) || text[i] == '\n' || text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Pinning the value one past INT32_MAX keeps long digit runs from overflowing int64_t, and
        // still lets "-2147483648" come out exactly.
        if (value > INT32_MAX) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

std::string memTotalLines(std::string_view meminfo) {
    std::string out;
    eachLine(meminfo, [&](std::string_view line, uint32_t) {
        if (line.find("MemTotal") != std::string_view::npos) {
            out += awkField(line, 2);
            out += '\n';
        }
        // The size is tested after a line is added, so the last line may carry the result past
        // 4096 bytes.
        return out.size() < 4096;
    });
    return out;
}

std::string graphicsDeviceLine(std::string_view procPci) {
    uint32_t match = 0;
    std::string out;
    eachLine(procPci, [&](std::string_view line, uint32_t number) {
        bool hit = line.find(kGraphicsSlot) != std::string_view::npos;
        if (match == 0) {
            if (hit) match = number;
            return true;
        }
        std::string marked = std::to_string(number) + (hit ? ":" : "-") + std::string(line);
        out = std::string(awkField(marked, 6)) + "\n";
        return false;
    });
    return out;
}

std::string cutLines(std::string_view text, std::string_view needle) {
    std::string out;
    eachLine(text, [&](std::string_view line, uint32_t) {
        if (line.find(needle) == std::string_view::npos) return true;
        if (line.find('%') == std::string_view::npos) {
            out += line;
        } else {
            std::string_view rest = line;
            // Two rounds drop the first two fields: "a%b%c%d" becomes "b%c%d", then "c%d", and the
            // cut below leaves "c". A line with a single '%' gives an empty line.
            for (int k = 1; k < 3 && !rest.empty(); ++k) {
                size_t p = rest.find('%');
                rest = p == std::string_view::npos ? std::string_view() : rest.substr(p + 1);
            }
            out += rest.substr(0, rest.find('%'));
        }
        out += '\n';
        return out.size() < 4096;
    });
    return out;
}

std::string soundBoard(std::string_view lspci) {
    std::string creative = cutLines(lspci, kCreative).substr(0, 64);
    // The count includes the line end cutLines adds, so a lone 8-character name makes 9 and falls
    // through to the generic search.
    if (creative.size() > 9) return readText(creative, 64);
    return readText(cutLines(lspci, kAudio), 64);
}

bool listed(std::string_view text, std::string_view needle) {
    bool found = false;
    eachLine(text, [&](std::string_view line, uint32_t) {
        found = line.find(needle) != std::string_view::npos;
        return !found;
    });
    return found;
}

bool toolLists(const char* tool, const char* needle) {
    const char* argv[] = {tool, nullptr};
    std::string out(65536, '\0');
    if (device::runner().run(argv, out.data(), uint32_t(out.size())) < 0) return false;
    // The buffer starts out zeroed, so the first zero byte marks the end of the output.
    out.resize(std::strlen(out.c_str()));
    return listed(out, needle);
}

}  // namespace tclos
