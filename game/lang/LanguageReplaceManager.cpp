/*
 * Answers lookups of language values from the rows that the loader fills. Default records are
 * fetched by index, replace records by two keys and a type, and giveValue puts a record's value
 * into the caller's variant. Variants receive strings as pointers into the rows, so these last
 * only until the row is reloaded or the manager destroyed. Lookups can also be reported through
 * tell to an observer shared by all managers.
 */
#include "game/lang/LanguageReplaceManager.h"

CLanguageReplaceManager* CLanguageReplaceManager::current_ = nullptr;

namespace {

template <typename Record>
void giveValue(const Record& r, _sFontDef::Variant* v) {
    switch (r.type) {
    case _sFontDef::kTYPE_SIGNED_INTEGER: v->value.u = r.value; break;
    // The float travels as its bit pattern, without conversion.
    case _sFontDef::kTYPE_FLOAT: v->value.u = r.floatBits; break;
    case _sFontDef::kTYPE_STRING: v->value.str = r.text.c_str(); break;
    default: break;
    }
}

}  // namespace

CLanguageReplaceManager::CLanguageReplaceManager() { current_ = this; }

CLanguageReplaceManager::~CLanguageReplaceManager() {
    // A newer manager may have taken over current_, and the end of an older one must not clear it.
    if (current_ == this) current_ = nullptr;
}

CLanguageReplaceData* CLanguageReplaceManager::row(unsigned long row) { return row < kROWS ? &rows_[row] : nullptr; }

const CLanguageReplaceData* CLanguageReplaceManager::row(unsigned long row) const {
    return row < kROWS ? &rows_[row] : nullptr;
}

// Calls askObserver_ without a null test, so callers check it first. A row without a keyword is
// reported as not found whatever they pass.
void CLanguageReplaceManager::tell(Ask::Kind kind, unsigned long r, unsigned long key1, unsigned long key2,
                                   uint32_t type, bool found) const {
    const CLanguageReplaceData* d = row(r);
    askObserver_(Ask{kind, r, key1, key2, type, found && d != nullptr && !d->keyword.empty()});
}

unsigned long CLanguageReplaceManager::getNbVariant(unsigned long r) const {
    const CLanguageReplaceData* d = row(r);
    if (askObserver_ != nullptr) tell(Ask::kROW, r, 0, 0, 0, true);
    // The number of records actually read, which can be below the count a damaged file states.
    return d ? d->defaultCount : 0;
}

void CLanguageReplaceManager::getVariantData(unsigned long r, unsigned long index, _sFontDef::Variant* v) const {
    const CLanguageReplaceData* d = row(r);
    if (askObserver_ != nullptr) tell(Ask::kDEFAULT, r, index, 0, 0, d != nullptr && index < d->defaults.size());
    if (d == nullptr || v == nullptr || index >= d->defaults.size()) return;
    const CLanguageXLSResourceData& rec = d->defaults[index];
    // Here the record decides v's type; in setVariantData the type comes from the caller and is
    // part of the search.
    v->type = static_cast<_sFontDef::VariantTypeID>(rec.type);
    giveValue(rec, v);
}

void CLanguageReplaceManager::setVariantData(unsigned long r, unsigned long key1, unsigned long key2,
                                             _sFontDef::Variant* v) const {
    const CLanguageReplaceData* d = row(r);
    if (d == nullptr || v == nullptr) {
        // Without v there is no type to report, so nothing is told.
        if (askObserver_ != nullptr && v != nullptr) tell(Ask::kREPLACE, r, key1, key2, v->type, false);
        return;
    }
    for (const CLanguageXLSReplaceData& rec : d->replaces)
        if (rec.key1 == key1 && rec.key2 == key2 && rec.type == v->type) {
            giveValue(rec, v);
            if (askObserver_ != nullptr) tell(Ask::kREPLACE, r, key1, key2, v->type, true);
            return;
        }
    if (askObserver_ != nullptr) tell(Ask::kREPLACE, r, key1, key2, v->type, false);
}

const char* CLanguageReplaceManager::getKeyWord(unsigned long r) const {
    const CLanguageReplaceData* d = row(r);
    if (askObserver_ != nullptr) tell(Ask::kROW, r, 0, 0, 0, true);
    return d ? d->keyword.c_str() : "";
}

std::string CLanguageReplaceManager::setVariantDataString(unsigned long r, unsigned long key1,
                                                          unsigned long key2) const {
    const CLanguageReplaceData* d = row(r);
    if (d != nullptr)
        for (const CLanguageXLSReplaceData& rec : d->replaces)
            if (rec.key1 == key1 && rec.key2 == key2 && rec.type == _sFontDef::kTYPE_STRING) {
                if (askObserver_ != nullptr) tell(Ask::kREPLACE, r, key1, key2, _sFontDef::kTYPE_STRING, true);
                // Returns a copy, which outlives a reload of the row, unlike the pointer a variant
                // gets.
                return rec.text;
            }
    if (askObserver_ != nullptr) tell(Ask::kREPLACE, r, key1, key2, _sFontDef::kTYPE_STRING, false);
    return std::string();
}
