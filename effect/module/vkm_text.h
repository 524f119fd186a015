// The text modules of a text leaf, whose resource is a text table: the font
// set (1000) prints one text of the table as a single line of glyphs at the
// leaf's draw position; the text box (1001) and its easy form (1002) lay it
// out in a box, with a palette that follows the leaf's second colour and
// the variants the game bound to the trunk (or the table's defaults).
//
// A leaf whose resource is not a text table of the data instance, a text
// index outside the table, or colour data that does not lie in the data
// block fails the module for its whole life: it never draws. A null colour
// or palette pointer is white.
#pragma once

#include <cstdint>

#include "effect/draw/DalventTextTable.h"
#include "effect/module/vkm_shared.h"
#include "src/scene/Font.h"
#include "src/scene/FontTextBox.h"

// ---- parameter records -----------------------------------------------------------------------------

struct _vkmColorRecord {
    static constexpr uint32_t kSize = 0x0C;
    uint32_t red;  // low bytes only
    uint32_t green;
    uint32_t blue;
};
// A list: count, then a reference array of count items.
struct _vkmColorList {
    static constexpr uint32_t kSize = 0x08;
    uint32_t count;
    uint32_t entries;
};
// The easy form's palette item: the four corners of one palette colour.
struct _vkmEasyColors {
    static constexpr uint32_t kSize = 0x30;
    _vkmColorRecord corner[4];
};

struct _vkmFontSetParam {
    static constexpr uint32_t kSize = 0x30;
    int32_t text;
    int32_t offsetX;
    int32_t offsetY;
    float offsetZ;
    float alpha;
    float scaleX;
    float scaleY;
    int32_t shadow;
    uint32_t corners[4];  // colour lists
};

// What both text boxes read before their palette.
struct _vkmTextBoxHead {
    static constexpr uint32_t kSize = 0x44;
    int32_t text;
    uint32_t slot;
    int32_t vertical;
    int32_t offsetX;
    int32_t offsetY;
    int32_t width;
    int32_t height;
    float offsetZ;
    float alpha;
    float scaleX;
    float scaleY;
    float lineSpacing;
    float charSpacing;
    int32_t shadow;
    int32_t align;
    int32_t kinsoku;
    int32_t blend;
};
struct _vkmTextBoxParam {
    static constexpr uint32_t kSize = 0x84;
    _vkmTextBoxHead head;
    uint32_t palette[16];  // lists of four colour lists
};
struct _vkmTextBoxEasyParam {
    static constexpr uint32_t kSize = 0x48;
    _vkmTextBoxHead head;
    uint32_t palette;  // a list of _vkmEasyColors entries
};

// ---- colours ---------------------------------------------------------------------------------------

// The low byte of trunc(alpha x 255); 0 for NaN and values out of range.
uint8_t VkmAlphaByte(float alpha);
// alpha << 24 | red << 16 | green << 8 | blue, the low byte of each.
uint32_t VkmPackColor(uint8_t alpha, const _vkmColorRecord& c);
// The leaf colour on a palette colour: 0 multiply, 1 add, 2 select; other
// modes give the colour unchanged.
uint32_t VkmBlendColor(uint32_t base, uint32_t leaf, int32_t mode);

// The text table of the leaf's resource: null unless the leaf is a text leaf
// whose resource is a text resource of the module's data instance.
DalventTextTable* VkmTextTableOf(const _vkkMomBase& m);

// ---- the modules -----------------------------------------------------------------------------------

// What the text modules share: the text copied from the leaf's table, the
// start and end bits of the calling window, the draw request.
class _vkmTextBase : public _vkmMomBase {
public:
    using _vkmMomBase::_vkmMomBase;
    void ExecCalling1st(IzMatrix*, float) override {
        status |= kSTATUS_STARTED;
        callState |= kCALL_DRAWS;
    }
    void ExecCallingFinished(IzMatrix*, float) override { status |= kSTATUS_ENDING; }
    void ExecCallingAfter(IzMatrix*, float) override {}

    dalvent_text_table_pelorin::DalventText text;

protected:
    // Copies text `index` of the leaf's table and answers the table; null
    // (the module failed) without a table or for an index outside it.
    DalventTextTable* TakeText(int32_t index);
    // The font manager of the environment current while the trunk runs.
    static _sFontManager* CurrentFontManager();
};

class _vkmFontSet : public _vkmTextBase, public VkmFactory<_vkmFontSet, 1000> {
public:
    _vkmFontSet(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void DrawCallingNow(IzMatrix* m, float) override;

    _sFont font;

private:
    const _vkmFontSetParam* m_param = nullptr;
};

class _vkmTextBox : public _vkmTextBase, public VkmFactory<_vkmTextBox, 1001> {
public:
    _vkmTextBox(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmTextBox(t, b, l, false) {}
    ~_vkmTextBox() override;
    void DrawCallingNow(IzMatrix* m, float) override;
    using VkmFactory<_vkmTextBox, 1001>::SetUp;
    using VkmFactory<_vkmTextBox, 1001>::GetId;

    // Palette entries both text boxes take from their data; at most 16.
    static void setColorPalleteMax(unsigned char n) { _colorPalleteMax = n > 16 ? 16 : n; }
    static unsigned char getColorPalleteMax() { return _colorPalleteMax; }
    static unsigned char _colorPalleteMax;

    _sFontTextBox box;
    // Made from the table's defaults when the game bound nothing.
    _sFontDef::Variant* ownedVariants = nullptr;
    uint32_t lastLeafColor = 0xFFFFFFFFu;

protected:
    _vkmTextBox(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool easy);

private:
    // Palette entries [0, n) from the data (white where it has none),
    // blended with the leaf colour when asked.
    void fillPalette(uint32_t n, bool blend, uint32_t leaf);
    // The four corner colours of entry i; false for white. Data outside the
    // block fails the module.
    bool corners(uint32_t i, _vkmColorRecord out[4]);
    void bindVariants(const DalventTextTable* table);

    IzRecord<_vkmTextBoxParam> m_full;
    IzRecord<_vkmColorList> m_easyList;
    const _vkmTextBoxHead* m_head = nullptr;
    uint32_t m_easyCount = 0;
    bool m_easy;
};

class _vkmTextBoxEasy : public _vkmTextBox {
public:
    _vkmTextBoxEasy(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmTextBox(t, b, l, true) {}
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) _vkmTextBoxEasy(t, b, l);
    }
    static unsigned long GetId() { return 1002; }
};
