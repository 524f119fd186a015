// Fuzz target: any bytes as the boot loader's text files ("major", "0" to
// "9") and as the "GBID" header the system test menus read. Lines stay
// within 255 characters, numbers within their ranges, header fields within
// their widths, and a cost name never adds a conversion to the integer
// item's format.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "servicemenu/pages/TclBootFiles.h"
#include "servicemenu/tcl/TclItem.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Only the leading "%d" converts; every other '%' is a doubled one.
bool oneConversion(const std::string& format) {
    if (format.compare(0, 3, "%d ") != 0) return false;
    for (size_t i = 3; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 >= format.size() || format[i + 1] != '%') return false;
        ++i;
    }
    return true;
}

}  // namespace

// Byte 0 even: the rest is a text file; odd: the rest is a "GBID" body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    size_t length = size - 1;
    if (data[0] % 2 == 0) {
        std::string line = tclboot::firstLine(text, length);
        fuzz::require(line.size() <= tclboot::kLINE_MAX && line.find('\0') == std::string::npos);
        int major = -1;
        if (tclboot::parseMajor(line, &major)) fuzz::require(major >= 0 && major <= 255);
        int year = -1, month = -1, day = -1;
        if (tclboot::parseReleaseDate(line, &year, &month, &day))
            fuzz::require(line.size() > 10 && year >= 0 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 &&
                          day <= 99);
        return 0;
    }
    uint8_t header[tclboot::kHEADER_SIZE] = {};
    std::memcpy(header, data + 1, std::min(length, sizeof(header)));
    fuzz::require(tclboot::headerTitle(header).size() <= 63);
    fuzz::require(tclboot::headerGameId(header).size() <= 4);
    fuzz::require(tclboot::headerProgramType(header).size() <= 6);
    uint8_t value = 5;
    TCL_INTEGER_ITEM item("%d CREDIT(S) AS COST1", &value, 1, 9);
    for (int n = 0; n < tclboot::kCOST_COUNT; ++n) {
        std::string name = tclboot::headerCostName(header, n);
        fuzz::require(name.size() <= tclboot::kCOST_NAME_SIZE);
        std::string caption = tclboot::costCaption(name, TCL_ITEM::kCAPTION_SIZE);
        fuzz::require(caption.size() + 2 < size_t(TCL_ITEM::kCAPTION_SIZE) && oneConversion(caption));
        item.SetCaption(caption.c_str());
        // The drawn line: the value, then the name as written.
        std::string shown = item.GetCaption();
        std::string plain;
        for (size_t i = 3; i < caption.size(); ++i) {
            plain += caption[i];
            if (caption[i] == '%') ++i;
        }
        fuzz::require(shown == "  5 " + plain && name.compare(0, plain.size(), plain) == 0);
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back(std::string("\0", 1) + "1\n");
    seeds->push_back(std::string("\0", 1) + "2007/02/27\n");
    seeds->push_back(std::string("\0", 1) + "7/2/27\n");
    seeds->push_back(std::string("\0", 1) + std::string(300, '9') + "/1/1\n");
    std::string header(512, '\0');
    header.replace(15, 5, "\x07" "ABCD");
    header.replace(96, 16, "COURTSIDE TENNIS");
    header.replace(256, 7, "SINGLES");
    header.replace(288, 4, "%s%n");
    header.replace(320, 32, std::string(32, '%'));
    seeds->push_back("\x01" + header);
}
