// Fuzz target: the character-code conversions over any bytes. The first byte
// picks the conversion (low three bits) and a small output size (the rest);
// the remaining bytes are the text (zero-terminated here, taken as 16-bit
// units for UCS-2 input). Each conversion must write nothing past its size,
// give the same characters with a small output as with a large one (a prefix
// of whole characters, then the terminator) and report -1 exactly when the
// text did not fit.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "font/CodeUtils.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using dalvent::CodeUtils;
using fuzz::require;

constexpr int kSlack = 8;

// One zero-terminated conversion from In text to Out elements, run twice.
template <class Out, class In>
void checkTerminated(int (*convert)(Out*, const In*, int), const std::vector<In>& text, int size,
                     int longestCharacter) {
    const Out sentinel = static_cast<Out>(0x5A);
    const int large = static_cast<int>(text.size()) * 3 + 4;
    std::vector<Out> whole(static_cast<size_t>(large) + kSlack, sentinel);
    const int total = convert(whole.data(), text.data(), large);
    require(total >= 0 && total < large && whole[static_cast<size_t>(total)] == 0);
    require(std::all_of(whole.begin() + large, whole.end(), [&](Out e) { return e == sentinel; }));

    std::vector<Out> part(static_cast<size_t>(std::max(size, 0)) + kSlack, sentinel);
    const int n = convert(part.data(), text.data(), size);
    const auto room = static_cast<size_t>(std::max(size, 0));
    require(std::all_of(part.begin() + static_cast<std::ptrdiff_t>(room), part.end(), [&](Out e) { return e == sentinel; }));
    if (size <= 0) {
        require(n == -1);
        return;
    }
    if (total < size) {
        require(n == total && std::equal(part.begin(), part.begin() + total + 1, whole.begin()));
        return;
    }
    require(n == -1);
    // The characters that fitted, then the terminator within the last
    // character's room.
    bool found = false;
    for (int k = size - 1; k >= 0 && k >= size - longestCharacter && !found; --k)
        found = part[static_cast<size_t>(k)] == 0 && std::equal(part.begin(), part.begin() + k, whole.begin());
    require(found);
}

void checkUtf8(const std::string& bytes, unsigned int room) {
    std::vector<unsigned short> whole(bytes.size() * 2 + 2), part(room / 2 + kSlack, 0x5A5A);
    const int total = CodeUtils::decodeStrUTF8toUCS2(whole.data(), bytes.data(), static_cast<int>(bytes.size()),
                                                     static_cast<unsigned int>(whole.size() * 2));
    const int n = CodeUtils::decodeStrUTF8toUCS2(part.data(), bytes.data(), static_cast<int>(bytes.size()), room);
    require(total >= 0 && total % 2 == 0 && n >= 0 && n % 2 == 0 && n <= total && static_cast<unsigned int>(n) <= room);
    require(std::equal(part.begin(), part.begin() + n / 2, whole.begin()));
    require(std::all_of(part.begin() + room / 2, part.end(), [](unsigned short u) { return u == 0x5A5A; }));
    // A full output lacks at most one character (two units).
    require(n == total || static_cast<unsigned int>(n) + 4 > room);

    // The decoded units back to UTF-8, likewise.
    std::vector<char> all(static_cast<size_t>(total) * 2 + 4), some(room + kSlack, 0x5A);
    const int count = total / 2;
    const int bytesAll = CodeUtils::encodeStrUCS2toUTF8(all.data(), whole.data(), count, static_cast<unsigned int>(all.size()));
    const int bytesSome = CodeUtils::encodeStrUCS2toUTF8(some.data(), whole.data(), count, room);
    require(bytesAll >= 0 && bytesSome >= 0 && bytesSome <= bytesAll && static_cast<unsigned int>(bytesSome) <= room);
    require(std::equal(some.begin(), some.begin() + bytesSome, all.begin()));
    require(std::all_of(some.begin() + room, some.end(), [](char c) { return c == 0x5A; }));
    require(bytesSome == bytesAll || static_cast<unsigned int>(bytesSome) + 4 > room);
}

void checkCharacters(const std::vector<char>& text) {
    int length = 0;
    for (size_t i = 0; i + 1 < text.size(); i += static_cast<size_t>(length)) {
        const uint16_t code = CodeUtils::getSJIS(reinterpret_cast<const unsigned char*>(text.data() + i), &length);
        require(length == 1 || length == 2);
        if (code == 0) break;
        CodeUtils::convertCharUCS2toSJIS(CodeUtils::convertCharSJIStoUCS2(code));
        int plane = 0;
        const uint16_t jis = CodeUtils::convertCharSJIStoJIS(code, &plane);
        require(plane == 1 || plane == 2);
        if (CodeUtils::isSJIS(code)) require(CodeUtils::convertCharJIStoSJIS(jis, plane) == code);
        CodeUtils::convertCharX0212toSJIS(code);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 16)) return 0;
    const int kind = data[0] & 7;
    const int outputSize = (data[0] >> 3) - 2;  // -2 to 29
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    std::vector<unsigned short> units;
    for (size_t i = 1; i + 1 < size; i += 2) units.push_back(static_cast<unsigned short>(data[i] | data[i + 1] << 8));
    units.push_back(0);
    switch (kind) {
        case 0: checkTerminated(&CodeUtils::convertStrSJIStoUCS2, text, outputSize, 1); break;
        case 1: checkTerminated(&CodeUtils::convertStrSJIStoEUC, text, outputSize, 3); break;
        case 2: checkTerminated(&CodeUtils::convertStrEUCtoSJIS, text, outputSize, 2); break;
        case 3: checkTerminated(&CodeUtils::convertStrUCS2toSJIS, units, outputSize, 2); break;
        case 4: checkTerminated(&CodeUtils::convertStrCP932toSJIS, text, outputSize, 2); break;
        case 5: checkUtf8(std::string(data + 1, data + size), static_cast<unsigned int>(outputSize + 2)); break;
        default: checkCharacters(text); break;
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    const std::string texts[] = {
        "A\xB6\xDE\xB1\xDE\x88\x9F\xF0\x40\x82\xA0",  // Shift_JIS with kana, marks and plane 2
        "\x8E\xB1\xB0\xA1\x8F\xA2\xAF\x8F\xB1\xA1\x8F\xA1\xA1",  // EUC-JP
        "\x87\x90\xFA\x40\xFB\x41\xEE\xFB\xED\x69",  // code page 932
        "A\xE3\x81\x82\xF0\x9F\x98\x80\xC0\x80\xFC\x80\x80\x80\x80\x80",  // UTF-8
        std::string("\x3D\xD8\x00\xDE\x42\x30\x00\xDC", 8),  // UCS-2 units
    };
    for (const std::string& t : texts)
        for (int sizeStep : {0, 3, 6, 31})
            for (int kind = 0; kind < 8; ++kind) seeds->push_back(std::string(1, static_cast<char>(sizeStep << 3 | kind)) + t);
}
