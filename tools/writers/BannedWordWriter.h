// Writes banned-word lists as the name check reads them: each word's bytes
// followed by a two-byte line end, the loader's terminator word last when
// asked. Words are Shift_JIS bytes; sjis() makes them from UTF-16 text
// (kana, full-width letters) through the font library's code tables.
//
//     testsupport::BannedWordList l;
//     l.word(testsupport::sjis(u"あいう")).terminator();
//     std::string bytes = l.bytes();
#pragma once

#include <cstdint>
#include <string>

#include "font/CodeTables.h"
#include "game/screen/menu/ErrorStrCheckLoad.h"

namespace testsupport {

// Characters without a Shift_JIS code are left out.
inline std::string sjis(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        const uint16_t* page = dalvent::tb_unicode_to_sjis[c >> 8];
        const uint16_t code = page != nullptr ? page[c & 0xFF] : 0;
        if (code == 0) continue;
        if (code > 0xFF) out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
    return out;
}

class BannedWordList {
public:
    explicit BannedWordList(std::string lineEnd = "\r\n") : lineEnd_(std::move(lineEnd)) {}

    BannedWordList& word(const std::string& bytes) {
        bytes_ += bytes + lineEnd_;
        return *this;
    }
    BannedWordList& word(const std::u16string& text) { return word(sjis(text)); }
    BannedWordList& terminator() {
        return word(std::string(errorStrCheckLoad::kTERMINATOR, errorStrCheckLoad::kTERMINATOR_BYTES));
    }
    // Bytes as they are, for damaged lists.
    BannedWordList& raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }

    const std::string& bytes() const { return bytes_; }

private:
    std::string lineEnd_;
    std::string bytes_;
};

}  // namespace testsupport
