/*
 * Prints texts from a leaf's text table, either as one line of glyphs or laid out in a box. The
 * constructors do the work that depends on data: they copy the text, resolve colour references
 * inside the data block and, for boxes, bind the variants. Each draw then derives scale and
 * position from the matrix it is given and hands the text to the font code. Colour lookups leave
 * their output alone when there is no colour, so callers fill in white beforehand. Bad references
 * mark the module failed, and the draws test that before they print.
 */
#include "effect/module/vkm_text.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_resource.h"
#include "effect/runtime/vkk_data_instance.h"

// Shared by all text boxes and read again at draw time, so a change also reaches boxes that
// already exist, at their next palette refill. At 2, the full form takes entries 0 and 1 from its
// data and leaves the rest white.
unsigned char _vkmTextBox::_colorPalleteMax = 2;

namespace {

constexpr _vkmColorRecord kWhite = {255, 255, 255};

// Length of matrix column c (its x, y and z elements).
float columnLength(const IzMatrix& m, int c) {
    // Elements are stored row by row, so a column steps by 4. Its length is the scale along that
    // axis whatever the rotation: a matrix scaled by 2 and then rotated still gives 2.
    const float x = m[c], y = m[4 + c], z = m[8 + c];
    return std::sqrt(x * x + y * y + z * z);
}

int32_t subWrap(int32_t a, int32_t b) {
    // Unsigned subtraction wraps on overflow, where the signed form would be undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

uint32_t channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// The first colour of the colour list that ref inside owner leads to (its
// count is not read). A null reference is no colour (false); a list or
// colour outside the block fails the module.
template <class R>
bool firstColour(_vkkMomBase& m, const IzRecord<R>& owner, uint32_t ref, _vkmColorRecord* out) {
    // Whenever the result is false, out is not written, so the caller's default colour survives.
    // Callers that must tell a null reference from bad data have to look at IsFailed.
    if (ref == 0) return false;
    const IzRecord<_vkmColorList> list = owner.template follow<_vkmColorList>(ref);
    const _vkmColorRecord* c = list ? m.ParamListItem<_vkmColorRecord>(list, 1, list->entries, 0) : nullptr;
    if (c == nullptr) {
        m.SetFailed();
        return false;
    }
    *out = *c;
    return true;
}

}  // namespace

// ---- colours ---------------------------------------------------------------------------------------

uint8_t VkmAlphaByte(float alpha) { return static_cast<uint8_t>(VkmTruncate(alpha * 255.0f) & 0xFF); }

uint32_t VkmPackColor(uint8_t alpha, const _vkmColorRecord& c) {
    return uint32_t{alpha} << 24 | (c.red & 0xFF) << 16 | (c.green & 0xFF) << 8 | (c.blue & 0xFF);
}

// Works on each byte apart, and only multiply touches the alpha byte; add and select keep the
// palette's alpha.
uint32_t VkmBlendColor(uint32_t base, uint32_t leaf, int32_t mode) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t b = channel(base, shift), l = channel(leaf, shift), la = channel(leaf, 24);
        uint32_t v = b;
        if (mode == 0) {
            // Dividing by 256 rather than 255 means full by full gives 254, so even a white leaf
            // darkens the colour by one step.
            v = (b * l) >> 8;
        } else if (shift != 24 && mode == 1) {
            // The leaf's alpha is a bit mask here, not a factor: alpha 0x80 with a channel of 0xFF
            // adds 0x80, and alpha 0 adds nothing. The sum stops at 255.
            v = std::min<uint32_t>(255, b + (la & l));
        } else if (shift != 24 && mode == 2) {
            // Leaf bits are taken where the alpha bits are set and palette bits elsewhere. The two
            // parts share no bits, so the sum stays within a byte. Alpha 255 gives the leaf's
            // channel, alpha 0 the palette's.
            v = (b & ~la & 0xFF) + (l & la);
        }
        out |= v << shift;
    }
    return out;
}

DalventTextTable* VkmTextTableOf(const _vkkMomBase& m) {
    const _vkkLeafStatus* leaf = m.leafStatus;
    if (leaf == nullptr || leaf->resource == nullptr || leaf->objectType != VkkDataInst::kTAG_HDFT ||
        m.dataInst == nullptr)
        return nullptr;
    // The resource must be one of the data instance's text resources: a
    // text leaf without one keeps a pointer into the effect data instead.
    for (uint32_t slot = 0; slot < m.dataInst->GetSlotNum(); ++slot) {
        HyDalventFont* font = m.dataInst->GetFont(static_cast<int32_t>(slot));
        // The leaf's pointer is only compared, and the table is read through the data instance's
        // own font, so a resource of another kind is not dereferenced as a font.
        if (font != nullptr && font == leaf->resource) return font->table;
    }
    return nullptr;
}

// ---- the shared base -------------------------------------------------------------------------------

DalventTextTable* _vkmTextBase::TakeText(int32_t index) {
    DalventTextTable* table = VkmTextTableOf(*this);
    // An index outside the table fails the module but still returns the table, so a non-null
    // result does not prove that a text was copied; callers check IsFailed.
    if (table == nullptr || index < 0 || index >= table->_vecText.count) {
        SetFailed();
        return table;
    }
    table->getDalventText(static_cast<uint32_t>(index), &text);
    return table;
}

_sFontManager* _vkmTextBase::CurrentFontManager() { return g_pEnv != nullptr ? g_pEnv->GetFontManager() : nullptr; }

// ---- the font set ----------------------------------------------------------------------------------

_vkmFontSet::_vkmFontSet(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmTextBase(t, b, l), font(nullptr, 0, false) {
    const IzRecord<_vkmFontSetParam> p = IsFailed() ? IzRecord<_vkmFontSetParam>() : ParamRecord<_vkmFontSetParam>();
    if (p) {
        m_param = p.get();
        TakeText(p->text);
        if (!IsFailed()) font.pFontManager = CurrentFontManager();
        font.fZ = p->offsetZ;
        font.bShadow = p->shadow == 1;
        const uint8_t alpha = VkmAlphaByte(p->alpha);
        for (int k = 0; k < 4; ++k) {
            // White goes in first because firstColour writes nothing for a null corner.
            _vkmColorRecord c = kWhite;
            firstColour(*this, p, p->corners[k], &c);
            font.color[k] = _sSerial::_sColor8{VkmPackColor(alpha, c)};
        }
    }
    Seal();
}

void _vkmFontSet::DrawCallingNow(IzMatrix* m, float) {
    if (IsFailed() || m == nullptr) return;
    font.fScaleX = m_param->scaleX * columnLength(*m, 0);
    font.fScaleY = m_param->scaleY * columnLength(*m, 1);
    KfVector t;
    IzMatrixGetTranslate(&t, m);
    // The position is cut to a whole number before the offset is added: 100.7 with an offset of -5
    // gives 95.
    font.fX = static_cast<float>(VkmAddWrap(VkmTruncate(t.x), m_param->offsetX));
    font.fY = static_cast<float>(VkmAddWrap(VkmTruncate(t.y), m_param->offsetY));
    font.fZ = t.z + m_param->offsetZ;

    _sFontManager* manager = font.pFontManager;
    if (manager == nullptr) return;
    // The start of the glyphs is kept because registration needs the same address that the string
    // was written to.
    unsigned short* at = manager->pWrite;
    const char* s = text.text.getText();
    uint32_t written = 0;
    // The encoding is one setting for all fonts. A value not listed leaves written at 0, and
    // nothing is registered.
    switch (_sFont::_idEncoding) {
    case _sFont::kENCODING_UTF8:
        written = font.setStringByUTF8(at, s);
        break;
    case _sFont::kENCODING_SJIS:
        written = font.setStringBySJIS(at, s);
        break;
    case _sFont::kENCODING_EUC:
        written = font.setStringByEUC(at, s);
        break;
    default:
        break;
    }
    if (written == 0) return;
    if (manager->ulTransformKind != 0) font.registerString(at);
    else font.registerString3D(at);
}

// ---- the text boxes --------------------------------------------------------------------------------

_vkmTextBox::_vkmTextBox(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool easy)
    : _vkmTextBase(t, b, l), box(nullptr, 0, false, true), m_easy(easy) {
    if (!IsFailed()) {
        if (easy) {
            const IzRecord<_vkmTextBoxEasyParam> p = ParamRecord<_vkmTextBoxEasyParam>();
            if (p) {
                m_head = &p->head;
                // No list: no colours.
                m_easyList = p.follow<_vkmColorList>(p->palette);
                // The count comes from data, so it is capped to the rows of the box's colour
                // table. A null palette just means white, but a nonzero reference that leads
                // nowhere fails the module.
                if (m_easyList) m_easyCount = std::min<uint32_t>(m_easyList->count, _sFontTextBox::kPaletteNumber);
                else if (p->palette != 0) SetFailed();
            }
        } else {
            // The record is kept, not just its head, because corners() follows palette references
            // from it at later draws.
            m_full = ParamRecord<_vkmTextBoxParam>();
            if (m_full) m_head = &m_full->head;
        }
    }
    if (m_head != nullptr) {
        const DalventTextTable* table = TakeText(m_head->text);
        if (!IsFailed()) box.pFontManager = CurrentFontManager();
        box.bShadow = m_head->shadow == 1;
        box.ulDatabaseIndex = m_head->slot;
        box.bVertical = m_head->vertical == 1;
        box.ulAlign = static_cast<uint32_t>(m_head->align);
        box.bKinsoku = m_head->kinsoku == 1;
        box.fSpaceY = m_head->lineSpacing;
        box.fSpaceX = m_head->charSpacing;
        // Entries without data are white with the parameter's alpha.
        fillPalette(_sFontTextBox::kPaletteNumber, false, 0);
        if (table != nullptr) bindVariants(table);
    }
    Seal();
}

// Only the array made from the defaults is freed; one bound by the game is used in place and stays
// the game's.
_vkmTextBox::~_vkmTextBox() { delete[] ownedVariants; }

// On false, out is untouched. On true, single corners may still hold the caller's white, where
// their own reference is null.
bool _vkmTextBox::corners(uint32_t i, _vkmColorRecord out[4]) {
    if (m_easy) {
        if (i >= m_easyCount) return false;
        const _vkmEasyColors* item = ParamListItem<_vkmEasyColors>(m_easyList, m_easyCount, m_easyList->entries, i);
        if (item == nullptr) return false;
        for (int j = 0; j < 4; ++j) out[j] = item->corner[j];
        return true;
    }
    // The second limit is needed because the static is public and can be set without the setter's
    // cap.
    if (i >= std::min<uint32_t>(_colorPalleteMax, _sFontTextBox::kPaletteNumber)) return false;
    // A list of the four corners' colour lists.
    const uint32_t ref = m_full->palette[i];
    if (ref == 0) return false;
    const IzRecord<_vkmColorList> lists = m_full.follow<_vkmColorList>(ref);
    // All four references must lie inside the block before any of them is read.
    if (!lists || lists.elements(lists->entries, 4) < 4) {
        SetFailed();
        return false;
    }
    for (uint32_t j = 0; j < 4; ++j) firstColour(*this, lists, lists.chunk().refAt(lists->entries, 4, j), &out[j]);
    return true;
}

// Each call starts again from the data colours, not from the current table, so repeated blends do
// not build up. Without data or blending, an alpha of 0.5 gives 0x7FFFFFFF. Needs m_head.
void _vkmTextBox::fillPalette(uint32_t n, bool blend, uint32_t leaf) {
    const uint8_t alpha = VkmAlphaByte(m_head->alpha);
    for (uint32_t i = 0; i < n && i < _sFontTextBox::kPaletteNumber; ++i) {
        _vkmColorRecord c[4] = {kWhite, kWhite, kWhite, kWhite};
        corners(i, c);
        for (int j = 0; j < 4; ++j) {
            const uint32_t base = VkmPackColor(alpha, c[j]);
            box.colorTable[i][j] = _sSerial::_sColor8{blend ? VkmBlendColor(base, leaf, m_head->blend) : base};
        }
    }
}

// Called once, from the constructor; a second call could overwrite ownedVariants and lose the
// earlier array. A binding for this trunk wins, and a missing or null one leads to the table's
// defaults.
void _vkmTextBox::bindVariants(const DalventTextTable* table) {
    const _vkkTrunkStatus* key = trunkStatus;
    if (table->_mapUserData != nullptr) {
        const auto bound = table->_mapUserData->find(key);
        if (bound != table->_mapUserData->end() && bound->second != nullptr) {
            box.pVariant = bound->second;
            // A binding always comes with its count; without one nothing
            // tells how long the game's array is, so none is read.
            box.ulVariantNumber = 0;
            if (table->_mapUserDataCount != nullptr) {
                const auto count = table->_mapUserDataCount->find(key);
                if (count != table->_mapUserDataCount->end()) box.ulVariantNumber = count->second;
            }
            return;
        }
    }
    const int32_t n = table->_vecDefaultData.count;
    // With no defaults, or no memory for them, the box is left without variants and can still
    // draw.
    ownedVariants = n > 0 ? new (std::nothrow) _sFontDef::Variant[n] : nullptr;
    if (ownedVariants == nullptr) return;
    for (int32_t k = 0; k < n; ++k) {
        const _sFontDef::Variant& d = table->_vecDefaultData.data[k].variant;
        ownedVariants[k].type = d.type;
        // A string value stays the table's.
        if (d.type < _sFontDef::kTYPE_MAX) ownedVariants[k].value = d.value;
    }
    box.pVariant = ownedVariants;
    box.ulVariantNumber = static_cast<uint32_t>(n);
}

void _vkmTextBox::DrawCallingNow(IzMatrix* m, float) {
    if (IsFailed() || m == nullptr) return;
    const uint32_t leaf = leafStatus != nullptr ? VkmLeafColor(leafStatus->subColor) : 0xFFFFFFFFu;
    // The last colour starts as opaque white, so the constructor's unblended palette stands until
    // the leaf shows another colour.
    if (leaf != lastLeafColor) {
        lastLeafColor = leaf;
        // The easy form may hold more entries than the shared maximum; taking the larger covers
        // all of them and blends the white ones up to that maximum too.
        const uint32_t n = m_easy ? std::max<uint32_t>(_colorPalleteMax, m_easyCount) : _colorPalleteMax;
        fillPalette(n, true, leaf);
        // A refill can reach entries not read before, if the shared maximum has grown, and their
        // data may fail the module.
        if (IsFailed()) return;
    }

    const float sx = columnLength(*m, 0), sy = columnLength(*m, 1);
    // Truncating here makes the alignment below use the same whole size that the box receives.
    const int32_t w = VkmTruncate(static_cast<float>(m_head->width) * sx);
    const int32_t h = VkmTruncate(static_cast<float>(m_head->height) * sy);
    box.fWidth = static_cast<float>(w);
    box.fHeight = static_cast<float>(h);
    box.fScaleX = m_head->scaleX * sx;
    box.fScaleY = m_head->scaleY * sy;

    KfVector t;
    IzMatrixGetTranslate(&t, m);
    int32_t x = VkmAddWrap(VkmTruncate(t.x), m_head->offsetX);
    int32_t y = VkmAddWrap(VkmTruncate(t.y), m_head->offsetY);
    const int32_t align = m_head->align;
    // Values 0 to 8 form a 3 by 3 grid, and others leave the position alone. Align 4 is column 1,
    // row 1: with w 101 and h 40, x 200 becomes 150 and y 100 becomes 120. Columns subtract from x
    // while rows add to y.
    if (align >= 0 && align <= 8) {
        const int32_t column = align % 3, row = align / 3;
        if (column == 1) x = subWrap(x, VkmTruncate(static_cast<float>(w) * 0.5f));
        if (column == 2) x = subWrap(x, w);
        if (row == 1) y = VkmAddWrap(y, VkmTruncate(static_cast<float>(h) * 0.5f));
        if (row == 2) y = VkmAddWrap(y, h);
    }
    box.fX = static_cast<float>(x);
    box.fY = static_cast<float>(y);
    box.fZ = t.z + m_head->offsetZ;
    box.putText(text.text.getText());
}
