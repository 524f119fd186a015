// The 40 language rows that fill the text variants of effects and windows:
// per row a keyword, the default records (the text box's variables in order)
// and the replace records (values looked up by two keys). The game root owns
// the one manager; current_ points at it while it lives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/scene/FontDef.h"

struct CLanguageXLSResourceData {
    uint32_t id = 0;
    uint32_t type = 0;
    std::string text;
    uint32_t value = 0;        // type 0
    uint32_t floatBits = 0;    // type 2
};

struct CLanguageXLSReplaceData {
    uint32_t key1 = 0;
    uint32_t key2 = 0;
    uint32_t type = 0;
    std::string text;
    uint32_t value = 0;
    uint32_t floatBits = 0;
};

struct CLanguageReplaceData {
    std::string keyword;
    uint32_t defaultCount = 0;
    std::vector<CLanguageXLSResourceData> defaults;
    std::string replaceKeyword;
    uint32_t replaceCount = 0;
    std::vector<CLanguageXLSReplaceData> replaces;
};

class CLanguageReplaceManager {
public:
    static constexpr unsigned long kROWS = 40;

    CLanguageReplaceManager();
    ~CLanguageReplaceManager();
    CLanguageReplaceManager(const CLanguageReplaceManager&) = delete;
    CLanguageReplaceManager& operator=(const CLanguageReplaceManager&) = delete;

    unsigned long getNbVariant(unsigned long row) const;
    // Default record index of the row; v is left as it is when there is none.
    void getVariantData(unsigned long row, unsigned long index, _sFontDef::Variant* v) const;
    // The first replace record with both keys and v's type gives v its value.
    void setVariantData(unsigned long row, unsigned long key1, unsigned long key2, _sFontDef::Variant* v) const;
    const char* getKeyWord(unsigned long row) const;
    std::string setVariantDataString(unsigned long row, unsigned long key1, unsigned long key2) const;

    // Null for a row past the last.
    CLanguageReplaceData* row(unsigned long row);
    const CLanguageReplaceData* row(unsigned long row) const;

    static CLanguageReplaceManager* current_;

    // ---- test hook ----
    // One lookup the game made: a row (its count or keyword), a default
    // record by index, or a replace record by its two keys and type; found
    // when the row is loaded (it has a keyword) and holds what was asked.
    struct Ask {
        enum Kind { kROW, kDEFAULT, kREPLACE };
        Kind kind;
        unsigned long row;
        unsigned long key1;  // the default record's index for kDEFAULT
        unsigned long key2;
        uint32_t type;       // kREPLACE: the variant type asked for
        bool found;
    };
    using AskObserver = void (*)(const Ask& ask);
    static void setAskObserver(AskObserver observer) { askObserver_ = observer; }

private:
    void tell(Ask::Kind kind, unsigned long row, unsigned long key1, unsigned long key2, uint32_t type,
              bool found) const;

    CLanguageReplaceData rows_[kROWS];
    static inline AskObserver askObserver_ = nullptr;
};
