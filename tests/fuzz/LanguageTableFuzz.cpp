// Fuzz target: any bytes as a language table, read with and without the text
// conversion. Reading must stay inside the bytes, keep the counts equal to
// the records kept and the fields within their limits, and the manager must
// answer every index of the row.
#include <cstdint>
#include <string>
#include <vector>

#include "game/lang/LanguageLoad.h"
#include "game/lang/LanguageReplaceManager.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/writers/LanguageTableWriter.h"
#include "tools/writers/LanguageTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool convert = data[0] & 1;
    // An exact heap copy, so a read past the end is caught.
    std::vector<char> bytes(data + 1, data + size);
    CLanguageReplaceManager manager;
    CLanguageReplaceData* row = manager.row(0);
    CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(), row, convert);
    fuzz::require(row->defaultCount == row->defaults.size());
    fuzz::require(row->replaceCount == row->replaces.size());
    fuzz::require(row->keyword.size() <= CLanguageLoad::kKEYWORD_MAX);
    fuzz::require(row->replaceKeyword.size() <= CLanguageLoad::kKEYWORD_MAX);
    for (const auto& r : row->defaults) fuzz::require(r.type == 0 || r.type == 2 || r.type == 3);
    for (const auto& r : row->defaults) fuzz::require(r.text.size() <= CLanguageLoad::kTEXT_MAX);
    for (unsigned long i = 0; i <= manager.getNbVariant(0); ++i) {
        _sFontDef::Variant v;
        manager.getVariantData(0, i, &v);
    }
    for (const auto& r : row->replaces) {
        _sFontDef::Variant v;
        v.type = static_cast<_sFontDef::VariantTypeID>(r.type);
        manager.setVariantData(0, r.key1, r.key2, &v);
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    testsupport::LanguageTable t("CRD_MESSAGE", "MESSAGES");
    t.integer(0, -1).floating(1, 1.0f).text(2, "").text(3, "A\x82\xa0");
    t.replaceText(1, 2, "TAKE").replaceInteger(1, 2, 3);
    for (char flag : {'\0', '\1'}) seeds->push_back(flag + t.bytes());
    // The tree's own tables, whole, cut in the middle of a record and with
    // a default count one more than the records written.
    for (unsigned long row = 0; row < languagetree::kROWS; ++row) {
        const std::string whole = languagetree::bytes(row);
        seeds->push_back('\0' + whole);
        seeds->push_back('\0' + whole.substr(0, whole.size() / 2));
        const unsigned long n = std::stoul(whole.substr(0, 8), nullptr, 16);
        const unsigned long count = std::stoul(whole.substr(n + 10, 8), nullptr, 16);
        seeds->push_back('\0' + whole.substr(0, n + 10) + testsupport::LanguageTable::number(uint32_t(count + 1)) +
                         whole.substr(n + 18));
    }
}
