// Writes language table files as the game reads them: numbers of exactly 8
// hexadecimal digits, the row keyword, default records, the replace keyword
// and replace records, with the unread bytes filled by a byte that is no
// hexadecimal digit (so a reader that is one byte off stops).
//
//     testsupport::LanguageTable t("CRD_SLOT");
//     t.text(0, "INSERT CARD").integer(1, -5).replaceText(3, 1, "OK");
//     std::string bytes = t.bytes();
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

class LanguageTable {
public:
    static constexpr char kFILL = 'z';

    explicit LanguageTable(std::string keyword = "ROW", std::string replaceKeyword = "REPLACE")
        : keyword_(std::move(keyword)), replaceKeyword_(std::move(replaceKeyword)) {}

    LanguageTable& integer(uint32_t id, int32_t v) { return add(defaults_, {id, 0, 0, uint32_t(v), {}}); }
    LanguageTable& floating(uint32_t id, float v) { return add(defaults_, {id, 0, 2, bits(v), {}}); }
    LanguageTable& text(uint32_t id, std::string s) { return add(defaults_, {id, 0, 3, 0, std::move(s)}); }
    // A record of any type number with one value number.
    LanguageTable& raw(uint32_t id, uint32_t type, uint32_t v) { return add(defaults_, {id, 0, type, v, {}}); }

    LanguageTable& replaceInteger(uint32_t k1, uint32_t k2, int32_t v) {
        return add(replaces_, {k1, k2, 0, uint32_t(v), {}});
    }
    LanguageTable& replaceFloat(uint32_t k1, uint32_t k2, float v) { return add(replaces_, {k1, k2, 2, bits(v), {}}); }
    LanguageTable& replaceText(uint32_t k1, uint32_t k2, std::string s) {
        return add(replaces_, {k1, k2, 3, 0, std::move(s)});
    }

    static std::string number(uint32_t v) {
        char b[9];
        std::snprintf(b, sizeof b, "%08X", v);
        return std::string(b, 8);
    }

    std::string bytes() const {
        std::string out = number(uint32_t(keyword_.size() + 8));
        out += std::string(4, kFILL) + keyword_ + std::string(6, kFILL);
        out += number(uint32_t(defaults_.size()));
        for (const Record& r : defaults_) out += kFILL + record(r, false);
        out += kFILL;
        out += number(uint32_t(replaceKeyword_.size() + 5));
        out += kFILL + replaceKeyword_ + std::string(6, kFILL);
        out += number(uint32_t(replaces_.size()));
        for (const Record& r : replaces_) out += kFILL + record(r, true);
        return out;
    }

private:
    struct Record {
        uint32_t a, b, type, value;
        std::string text;
    };
    static uint32_t bits(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u;
    }
    LanguageTable& add(std::vector<Record>& to, Record r) {
        to.push_back(std::move(r));
        return *this;
    }
    static std::string record(const Record& r, bool replace) {
        std::string s = number(r.a);
        if (replace) s += number(r.b);
        s += number(r.type);
        if (r.type == 3) s += number(uint32_t(r.text.size())) + r.text;
        else s += number(r.value);
        return s;
    }

    std::string keyword_;
    std::string replaceKeyword_;
    std::vector<Record> defaults_;
    std::vector<Record> replaces_;
};

}  // namespace testsupport
