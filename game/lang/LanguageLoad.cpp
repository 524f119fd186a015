/*
 * Loads the language tables one after another and parses each into its row of the
 * CLanguageReplaceManager. CLanguageLoad::exec is polled: per row it starts a CLanguageDataLoad,
 * polls it until the file is in, then has SetLanguageData parse the bytes and free the file. The
 * loaders share the one load_item_, so a row must be parsed and finished before the next one
 * starts. ReadLanguageData walks the text by byte offsets, each part's length giving the place of
 * the next, with Table doing the bounds-checked reads.
 */
#include "game/lang/LanguageLoad.h"

#include <cstring>

#include "font/CodeUtils.h"
#include "sceneframe/Loader.h"

KScene::LoadItem* CLanguageDataLoad::load_item_ = nullptr;

// The position here is the row number for loader and manager alike, so rankingTXT.bin fills row
// 15. Reordering moves tables to other rows, and a dropped entry leaves a null path at the end.
const char* const CLanguageLoad::kFILES[kROWS] = {
    "./resource/language/CharaData_txtDB.bin",
    "./resource/language/nameEntry_alphaL.bin",
    "./resource/language/nameEntry_alphaS.bin",
    "./resource/language/nameEntry_hiragana.bin",
    "./resource/language/nameEntry_kana.bin",
    "./resource/language/nameEntry_sign.bin",
    "./resource/language/ch_result_prize.bin",
    "./resource/language/Result_txtDB.bin",
    "./resource/language/Challenge_Problem_txtDB.bin",
    "./resource/language/get_medal_txtDB.bin",
    "./resource/language/I_LOD_dateformat_txtDB.bin",
    "./resource/language/I_CHA_select_txtDB.bin",
    "./resource/language/I_CHA_advice_txtDB.bin",
    "./resource/language/get_playstyle_txtDB.bin",
    "./resource/language/ending.bin",
    "./resource/language/rankingTXT.bin",
    "./resource/language/game_info.bin",
    "./resource/language/playerintro_solo_txtDB.bin",
    "./resource/language/CharaData_txtDB_US.bin",
    "./resource/language/I_LOD_dateformat_txtDB_US.bin",
    "./resource/language/I_CHA_intro_txtDB_US.bin",
    "./resource/language/I_CHA_select_txtDB_US.bin",
    "./resource/language/I_CHA_advice_txtDB_US.bin",
    "./resource/language/Challenge_Problem_txtDB_US.bin",
    "./resource/language/get_medal_txtDB_US.bin",
    "./resource/language/get_playstyle_txtDB_US.bin",
    "./resource/language/ModeSelect_txtDB_US.bin",
    "./resource/language/I_ADV_HowToPlay_XG_txtDB_US.bin",
    "./resource/language/Result_txtDB_US.bin",
    "./resource/language/repCRD_message_JPN.bin",
    "./resource/language/repCRD_result_JPN.bin",
    "./resource/language/repCRD_slot_JPN.bin",
    "./resource/language/repCRD_info_JPN.bin",
    "./resource/language/repCRD_message_ENG.bin",
    "./resource/language/repCRD_result_ENG.bin",
    "./resource/language/repCRD_slot_ENG.bin",
    "./resource/language/repCRD_info_ENG.bin",
    "./resource/language/nameEntry_alphaLH.bin",
    "./resource/language/nameEntry_alphaSH.bin",
    "./resource/language/nameEntry_signH.bin",
};

namespace {

constexpr unsigned long kDIGITS = 8;

// The bytes of one table, every read checked against its end.
struct Table {
    const char* data;
    unsigned long size;

    // Compares with size - pos instead of adding pos and count, so a huge count from the file
    // cannot wrap round and pass.
    bool has(unsigned long pos, unsigned long count) const { return pos <= size && count <= size - pos; }

    // Eight digits of four bits fill the uint32_t exactly, highest first: 0000001F gives 31. On
    // failure *out keeps its value.
    bool number(unsigned long pos, uint32_t* out) const {
        if (!has(pos, kDIGITS)) return false;
        uint32_t v = 0;
        for (unsigned long i = 0; i < kDIGITS; ++i) {
            const char c = data[pos + i];
            uint32_t d;
            if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
            else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
            else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
            else return false;
            v = v << 4 | d;
        }
        *out = v;
        return true;
    }

    // length bytes at pos, kept up to max of them.
    bool text(unsigned long pos, unsigned long length, unsigned long max, bool convert, std::string* out) const {
        // The full stored length must fit the file even when only max bytes are kept.
        if (!has(pos, length)) return false;
        const unsigned long kept = length < max ? length : max;
        out->assign(data + pos, kept);
        if (convert) {
            // Shift_JIS as a C string, through UCS-2 to UTF-8, within max bytes.
            const std::string sjis = out->c_str();
            unsigned short units[CLanguageLoad::kTEXT_MAX + 1] = {};
            dalvent::CodeUtils::convertStrSJIStoUCS2(units, sjis.c_str(), CLanguageLoad::kTEXT_MAX + 1);
            int count = 0;
            while (count < int(CLanguageLoad::kTEXT_MAX) && units[count] != 0) ++count;
            char utf8[CLanguageLoad::kTEXT_MAX + 1] = {};
            const int written = dalvent::CodeUtils::encodeStrUCS2toUTF8(utf8, units, count, static_cast<unsigned>(max));
            out->assign(utf8, written > 0 ? static_cast<size_t>(written) : 0);
        }
        return true;
    }

    // The value of a record of this type at pos; the end of the record in
    // *end. False for a type other than 0, 2 and 3 or a value past the end.
    template <typename Record>
    bool value(unsigned long pos, Record* r, bool convert, unsigned long* end) const {
        switch (r->type) {
        case _sFontDef::kTYPE_SIGNED_INTEGER:
            if (!number(pos, &r->value)) return false;
            *end = pos + kDIGITS;
            return true;
        case _sFontDef::kTYPE_FLOAT:
            // The digits are the float's raw bits: 3F800000 is 1.0f.
            if (!number(pos, &r->floatBits)) return false;
            *end = pos + kDIGITS;
            return true;
        // A string is its length as a number, then that many bytes: a length of 3 at pos 100 puts
        // the text at 108 and *end at 111. *end also passes the bytes cut off beyond kTEXT_MAX, or
        // the next record would be read from inside this one.
        case _sFontDef::kTYPE_STRING: {
            uint32_t length;
            if (!number(pos, &length) || !text(pos + kDIGITS, length, CLanguageLoad::kTEXT_MAX, convert, &r->text))
                return false;
            *end = pos + kDIGITS + length;
            return true;
        }
        default: return false;
        }
    }
};

}  // namespace

namespace {

// The numbers before a record's value: its id, or its two keys; then its type.
bool keys(const Table& t, unsigned long at, CLanguageXLSResourceData* r, unsigned long* next) {
    *next = at + 2 * kDIGITS;
    return t.number(at, &r->id) && t.number(at + kDIGITS, &r->type);
}

bool keys(const Table& t, unsigned long at, CLanguageXLSReplaceData* r, unsigned long* next) {
    *next = at + 3 * kDIGITS;
    return t.number(at, &r->key1) && t.number(at + kDIGITS, &r->key2) && t.number(at + 2 * kDIGITS, &r->type);
}

// count records after the count number at pos, each after one unread byte;
// the bytes from pos to the end of the last one read.
template <typename Record>
unsigned long readRecords(const Table& t, unsigned long pos, unsigned long count, std::vector<Record>* to,
                          uint32_t* counted, bool convert) {
    unsigned long end = pos + kDIGITS;
    // Nothing is reserved from count, so an oversized one just runs into the first failed read.
    for (unsigned long i = 0; i < count; ++i) {
        Record r;
        unsigned long value, next;
        // With the count number at 22, end starts at 30. A first default record then has its id at
        // 31, its type at 39 and its value at 47; for type 0 end becomes 55, and a list of one
        // returns 33.
        if (!keys(t, end + 1, &r, &value) || !t.value(value, &r, convert, &next)) break;
        to->push_back(std::move(r));
        *counted = static_cast<uint32_t>(to->size());
        end = next;
    }
    return end - pos;
}

}  // namespace

unsigned long CLanguageLoad::ReadDefaultData(const char* data, unsigned long size, unsigned long pos,
                                             unsigned long count, CLanguageReplaceData* row, bool convert) {
    return readRecords(Table{data, size}, pos, count, &row->defaults, &row->defaultCount, convert);
}

unsigned long CLanguageLoad::ReadReplaceData(const char* data, unsigned long size, unsigned long pos,
                                             unsigned long count, CLanguageReplaceData* row, bool convert) {
    return readRecords(Table{data, size}, pos, count, &row->replaces, &row->replaceCount, convert);
}

bool CLanguageLoad::ReadLanguageData(const char* data, unsigned long size, CLanguageReplaceData* row,
                                     bool convert) {
    *row = CLanguageReplaceData();
    if (data == nullptr) return false;
    const Table t{data, size};
    uint32_t n;
    // n counts 8 more than the keyword's bytes, so n < 8 is ruled out before the subtraction could
    // wrap. With n = 12 the keyword is the 4 bytes at 12 and the count number sits at 12 + 4 + 6 =
    // 22. Keywords stay raw bytes whatever convert says.
    if (!t.number(0, &n) || n < 8 || !t.text(12, n - 8ul, kKEYWORD_MAX, false, &row->keyword)) return false;

    const unsigned long countAt = 12ul + (n - 8ul) + 6;
    uint32_t count;
    if (!t.number(countAt, &count)) return false;
    const unsigned long read = ReadDefaultData(data, size, countAt, count, row, convert);
    // After a short list the place of the second keyword is unknown, so parsing ends here.
    if (row->defaults.size() != count) return false;

    // The gaps differ here: m counts 5 more than the keyword, which starts one byte after its
    // number. With mAt = 56 and m = 9 the keyword is the 4 bytes at 65 and the next count number
    // is at 75.
    const unsigned long mAt = countAt + read + 1;
    uint32_t m;
    if (!t.number(mAt, &m) || m < 5 || !t.text(mAt + 9, m - 5ul, kKEYWORD_MAX, false, &row->replaceKeyword))
        return false;
    const unsigned long replaceAt = mAt + 9 + (m - 5ul) + 6;
    uint32_t replaces;
    if (!t.number(replaceAt, &replaces)) return false;
    ReadReplaceData(data, size, replaceAt, replaces, row, convert);
    return row->replaces.size() == replaces;
}

// Parses whatever load_item_ holds, so it must run while this row's file is the shared item. The
// records hold their own copies of the text, so finish can delete the item afterwards.
void CLanguageLoad::SetLanguageData(unsigned long row) {
    if (row >= kROWS) return;
    CLanguageReplaceManager* manager = CLanguageReplaceManager::current_;
    KScene::LoadItem* item = CLanguageDataLoad::load_item_;
    // Without bytes the file is missing or its read failed, said elsewhere.
    if (manager != nullptr && item != nullptr &&
        !ReadLanguageData(static_cast<const char*>(item->getData()), item->getSize(), manager->row(row), false) &&
        item->getSize() > 0)
        KScene::Loader::reportFailure(kFILES[row], "not a language table (damaged or truncated)");
    loaders_[row].finish();
}

// The first loader's finish deletes the shared item and the rest delete null. state_ is left
// alone; init resets that, but not row_.
void CLanguageLoad::finish() {
    row_ = 0;
    for (CLanguageDataLoad& l : loaders_) l.finish();
}

// One row takes at least nine calls: three idle ones, one to init the loader, four to load and one
// to parse.
bool CLanguageLoad::exec() {
    if (row_ >= kROWS) return true;
    switch (state_) {
    case 0:
    case 1:
    case 2: ++state_; return false;
    case 3:
        loaders_[row_].init();
        state_ = 4;
        return false;
    case 4:
        // The loader's init clears its row_, so the row has to be set after it.
        loaders_[row_].setReferenceIndex(row_);
        if (loaders_[row_].exec()) state_ = 5;
        return false;
    case 5:
        // Keeps the loaded file until a manager exists; SetLanguageData would otherwise free it
        // unparsed.
        if (CLanguageReplaceManager::current_ == nullptr) return false;
        SetLanguageData(row_);
        ++row_;
        state_ = 6;
        // Falling through lets the call that parses the last row also return true.
        [[fallthrough]];
    default:
        if (row_ < kROWS) {
            state_ = 0;
            return false;
        }
        return true;
    }
}

// Needed before a loader is used again: finish leaves state_ at 4, where exec returns true without
// loading.
void CLanguageDataLoad::init() {
    state_ = 0;
    row_ = 0;
    // A file still in flight is let go of, not leaked.
    delete load_item_;
    load_item_ = nullptr;
}

bool CLanguageDataLoad::exec() {
    switch (state_) {
    case 0:
        if (row_ >= CLanguageLoad::kROWS) return false;
        delete load_item_;
        load_item_ = new KScene::LoadItem(CLanguageLoad::kFILES[row_], true);
        state_ = 1;
        return false;
    case 1:
        if (load_item_ != nullptr && load_item_->isFinished()) state_ = 2;
        return false;
    // The item stays alive after exec returns true, because SetLanguageData still has to read its
    // bytes.
    case 2: state_ = 3; return false;
    case 3: state_ = 4; return true;
    case 4: return true;
    default: return false;
    }
}

void CLanguageDataLoad::finish() {
    delete load_item_;
    load_item_ = nullptr;
    row_ = 0;
}
