/*
 * Picks addresses, process ids and hardware addresses out of the text printed by ifconfig, route
 * and ps and held in resolv.conf. The readers share two steps: findLine selects a line by
 * substrings, then field cuts out a column by position, and parseIpv4 checks and converts it where
 * an address is wanted. Lines and fields are views into the caller's text, so that text must stay
 * alive while they are used. A changed column layout in a tool therefore shows up as a parse
 * failure or an empty field.
 */
#include "cabinet/amOsinfoParse.h"

#include <cstring>
#include <string>

namespace cabinet::osinfo {
namespace {

// Wider than the separators of field, which splits only at spaces and tabs: a carriage return at a
// line's end stays in the last field until parseIpv4 trims it.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// The field with the first occurrence of a label taken out, as the tools'
// "sed s#label##" did.
std::string withoutFirst(std::string_view s, std::string_view label) {
    std::string out(s);
    size_t at = out.find(label);
    if (at != std::string::npos) out.erase(at, label.size());
    return out;
}

}  // namespace

bool parseIpv4(std::string_view text, uint32_t* address) {
    text = trim(text);
    uint8_t bytes[4];
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        uint32_t value = 0;
        size_t digits = 0;
        // Up to four digits are taken so that an overlong part such as "1234" is seen and refused
        // below, while value stays at 9999 or less and cannot overflow.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + static_cast<uint32_t>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        bytes[part] = static_cast<uint8_t>(value);
    }
    if (pos != text.size()) return false;
    // Copying bytes keeps the first part at the lowest address on any host, which is network
    // order.
    if (address) std::memcpy(address, bytes, 4);
    return true;
}

bool findLine(std::string_view text, std::string_view need, std::string_view need2, std::string_view avoid,
              uint32_t n, std::string_view* line) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view l = text.substr(0, end);
        // The text is advanced before the filters, so each continue moves on to the next line. A
        // last line without a newline is still examined.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!contains(l, need)) continue;
        if (!need2.empty() && !contains(l, need2)) continue;
        if (!avoid.empty() && contains(l, avoid)) continue;
        // Only matching lines count down n, so n = 1 skips one match and returns the second. *line
        // stays untouched when there are too few matches.
        if (n-- == 0) {
            if (line) *line = l;
            return true;
        }
    }
    return false;
}

std::string_view field(std::string_view line, uint32_t n) {
    uint32_t index = 0;
    size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        if (pos >= line.size()) break;
        size_t start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
        // The index is raised before the comparison, so fields count from 1 and n = 0 finds
        // nothing. Runs of separators count as one.
        if (++index == n) return line.substr(start, pos - start);
    }
    return {};
}

int32_t ifconfigAddress(std::string_view ifconfig, uint32_t* address) {
    std::string_view line;
    if (!findLine(ifconfig, "inet addr", {}, {}, 0, &line)) return 0;
    return parseIpv4(withoutFirst(field(line, 2), "addr:"), address) ? 1 : -1;
}

int32_t ifconfigMask(std::string_view ifconfig, uint32_t* mask) {
    std::string_view line;
    if (!findLine(ifconfig, "Mask", {}, {}, 0, &line)) return 0;
    // The mask is the fourth field of that same line, after the Bcast entry.
    return parseIpv4(withoutFirst(field(line, 4), "Mask:"), mask) ? 1 : -1;
}

int32_t routeGateway(std::string_view route, uint32_t* gateway, std::string_view interface) {
    std::string_view line;
    // An empty interface is refused first, because findLine takes an empty second word as no
    // condition and would accept the default route of any interface. A gateway printed as a name
    // instead of an address gives -1.
    if (interface.empty() || !findLine(route, "default", interface, {}, 0, &line)) return 0;
    return parseIpv4(field(line, 2), gateway) ? 1 : -1;
}

int32_t nameservers(std::string_view resolv, uint32_t* primary, uint32_t* secondary) {
    std::string_view first;
    if (!findLine(resolv, "nameserver", {}, {}, 0, &first)) {
        if (primary) *primary = 0;
        if (secondary) *secondary = 0;
        return 0;
    }
    std::string_view one = field(first, 2);
    if (!parseIpv4(one, primary)) return -1;
    std::string_view second;
    std::string_view two;
    if (findLine(resolv, "nameserver", {}, {}, 1, &second)) two = field(second, 2);
    // A repeated server is not reported twice: the two are compared as text, and an equal or
    // missing second one sets the secondary to 0.
    if (two.empty() || two == one) {
        if (secondary) *secondary = 0;
        return 1;
    }
    return parseIpv4(two, secondary) ? 1 : -1;
}

bool dhcpClientListed(std::string_view ps, std::string_view interface) {
    // Both words match as substrings anywhere in the line, so this is looser than dhcpClientIds:
    // "eth01" would also satisfy "eth0".
    return !interface.empty() && findLine(ps, "dhcpcd", interface, "grep", 0, nullptr);
}

uint32_t dhcpClientIds(std::string_view ps, std::string_view interface, uint32_t* ids, uint32_t max) {
    uint32_t count = 0;
    if (interface.empty()) return 0;
    std::string_view rest = ps;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!contains(line, "dhcpcd") || !contains(line, interface)) continue;
        std::string_view id = field(line, 1);
        // Nine digits at most keep the id below the range of uint32_t; a heading line fails here
        // as its first field is no number.
        if (id.empty() || id.size() > 9 || id.find_first_not_of("0123456789") != std::string_view::npos) continue;
        // The command is field 5 (id, user, size, state, command), its
        // arguments after it; the interface must be one of them.
        std::string_view command = field(line, 5);
        size_t slash = command.rfind('/');
        bool client = (slash == std::string_view::npos ? command : command.substr(slash + 1)) == "dhcpcd";
        bool exact = false;
        // The scan for arguments starts right behind the command, found by pointer distance since
        // both views share one buffer. For other commands it starts at the line's end, so the loop
        // is skipped.
        size_t pos = client ? static_cast<size_t>(command.data() - line.data()) + command.size() : line.size();
        while (pos < line.size() && !exact) {
            while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
            size_t start = pos;
            while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
            exact = pos > start && line.substr(start, pos - start) == interface;
        }
        if (!client || !exact) continue;
        uint32_t value = 0;
        for (char c : id) value = value * 10 + static_cast<uint32_t>(c - '0');
        if (value == 0) continue;
        // Counting goes on past max, so a result above max tells the caller that ids were left
        // out; a null ids just counts.
        if (count < max && ids) ids[count] = value;
        ++count;
    }
    return count;
}

std::string_view ifconfigHwaddr(std::string_view ifconfig) {
    std::string_view line;
    if (!findLine(ifconfig, "HWaddr", {}, {}, 0, &line)) return {};
    // In "eth0 Link encap:Ethernet HWaddr 02:00:00:00:00:01" the address is the fifth field. Its
    // form is not checked here.
    return field(line, 5);
}

}  // namespace cabinet::osinfo
