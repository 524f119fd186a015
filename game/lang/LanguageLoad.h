// Loading of the 40 language tables on the start-up loading screen, one file
// at a time through the scene framework's file loader, and the reading of a
// table into its row of the language replacement manager.
//
// A table is text: numbers of exactly 8 hexadecimal digits, keywords and
// strings, with single unread bytes between records. A number, count or
// length that does not fit the file, a digit that is not hexadecimal or a
// record type other than 0, 2 and 3 ends the row there, keeping what was read
// before it.
#pragma once

#include <cstdint>

#include "game/lang/LanguageReplaceManager.h"

namespace KScene {
class LoadItem;
}

class CLanguageDataLoad {
public:
    void init();
    void setReferenceIndex(unsigned long row) { row_ = row; }
    bool exec();
    void finish();

    // One file in flight at a time, shared by every row's loader.
    static KScene::LoadItem* load_item_;

private:
    long state_ = 0;
    unsigned long row_ = 0;
};

class CLanguageLoad {
public:
    static constexpr unsigned long kROWS = CLanguageReplaceManager::kROWS;
    static constexpr unsigned long kKEYWORD_MAX = 1023;
    static constexpr unsigned long kTEXT_MAX = 2047;
    static const char* const kFILES[kROWS];

    void init() { state_ = 0; }
    void finish();
    // True once all 40 rows are loaded.
    bool exec();
    void SetLanguageData(unsigned long row);

    // A whole table into the row (emptied first); false when the row ended
    // early.
    static bool ReadLanguageData(const char* data, unsigned long size, CLanguageReplaceData* row, bool convert);
    // count records from after the count number at pos, appended to the row;
    // the bytes from pos to the end of the last record read (to the end of
    // the count number when none is read).
    static unsigned long ReadDefaultData(const char* data, unsigned long size, unsigned long pos,
                                         unsigned long count, CLanguageReplaceData* row, bool convert);
    static unsigned long ReadReplaceData(const char* data, unsigned long size, unsigned long pos,
                                         unsigned long count, CLanguageReplaceData* row, bool convert);

    long state() const { return state_; }
    unsigned long currentRow() const { return row_; }

private:
    long state_ = 0;
    unsigned long row_ = 0;
    CLanguageDataLoad loaders_[kROWS];
};
