/*
 * Turns strings into textured quads, batched per font slot and texture page, and hands them to a
 * scene pass once a frame. The helpers below convert a string into the manager's character buffer,
 * commit moves the write position past it, and layoutGlyph builds the vertices that
 * registerVertices copies into the page's array. The manager's draw then emits a primitive for
 * each page with quads and rewinds the buffer. A font must be loaded before setDatabase, which
 * sizes the page arrays from its page count, and must stay loaded while the slot is in use,
 * because the slot keeps a plain pointer to it.
 */
#include "src/scene/Font.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "font/CodeUtils.h"
#include "font/Database.h"
#include "font/Glyph.h"
#include "runtime/platform/Platform.h"
#include "src/scene/Debug.h"
#include "src/scene/Primitive.h"
#include "src/scene/SceneManager.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/Texture.h"

using _sSerial::_sColor8;
using _sSerial::_sVertexPCT;

// Shared by all _sFont objects. convertString reads it at each call, so a change affects the next
// putFormat or char string measurement of every font; the setStringBy methods ignore it and use
// their own encoding.
uint32_t _sFont::_idEncoding = _sFont::kENCODING_UTF8;

namespace {

constexpr uint32_t kQuadVertices = 6;
constexpr uint32_t kPrimitiveTriangles = 3;
// Given both to setup and to the attribute in drawFonts. The vertex list is filled by copying
// _sVertexPCT records whole, so this layout and that struct have to change together.
constexpr uint32_t kTextVertexFlags = 0x29;

// Bytes red, green, blue, alpha in memory.
uint32_t vertexColor(_sColor8 c) {
    // A byte array fixes the order in memory whatever the machine's byte order; building the value
    // with shifts would not.
    const uint8_t bytes[4] = {c.getR(), c.getG(), c.getB(), c.getA()};
    uint32_t packed;
    std::memcpy(&packed, bytes, sizeof packed);
    return packed;
}

// Black with the alpha byte of a packed vertex colour.
uint32_t shadowColor(uint32_t packed) {
    uint8_t bytes[4];
    std::memcpy(bytes, &packed, sizeof bytes);
    // Bytes 10, 20, 30, 128 become 0, 0, 0, 128, so a half transparent glyph gets an equally
    // transparent shadow.
    return vertexColor(_sColor8{static_cast<uint32_t>(bytes[3]) << 24});
}

// The converters take int sizes, and a larger unsigned value could turn negative in the cast.
int clampInt(uint32_t v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// Units before the terminator, reading no further than capacity.
uint32_t boundedLength(const unsigned short* s, uint32_t capacity) {
    // The index is tested before the unit is read, so a full buffer without a terminator gives
    // capacity and nothing past it is touched.
    uint32_t n = 0;
    while (n < capacity && s[n] != 0) ++n;
    return n;
}

uint32_t convertSJIS(unsigned short* dst, uint32_t capacity, const char* s) {
    if (capacity == 0) return 0;
    dalvent::CodeUtils::convertStrSJIStoUCS2(dst, s, clampInt(capacity));
    // The length is measured from the buffer itself, bounded by capacity, rather than taken from
    // the converter.
    return boundedLength(dst, capacity);
}

uint32_t convertUTF8(unsigned short* dst, uint32_t capacity, const char* s) {
    if (capacity == 0) return 0;
    // One unit stays for the terminator.
    const uint32_t roomBytes = std::min<uint32_t>(capacity - 1, INT_MAX / 2) * 2;
    // Sizes here are bytes, two per unit. A capacity of 1024 units gives 1023 * 2 = 2046 bytes of
    // room, which leaves unit 1023 for the terminator.
    const int written = dalvent::CodeUtils::decodeStrUTF8toUCS2(dst, s, dalvent::CodeUtils::strlen(s),
                                                                static_cast<int>(roomBytes));
    // A zero or negative result counts as an empty string, so the terminator below lands on unit
    // 0.
    const uint32_t units = written > 0 ? static_cast<uint32_t>(written) / 2 : 0;
    dst[units] = 0;
    return boundedLength(dst, units);
}

// EUC text takes two steps, EUC to Shift_JIS in a stack buffer and from there to UCS-2. sjisBytes
// limits the first step and is itself cut to the 2048 bytes of the buffer.
uint32_t convertEUC(unsigned short* dst, uint32_t capacity, const char* s, uint32_t sjisBytes) {
    if (capacity == 0) return 0;
    char work[_sFont::kWorkSize * 2];
    const uint32_t size = std::min<uint32_t>(sjisBytes, sizeof work);
    dalvent::CodeUtils::convertStrEUCtoSJIS(work, s, static_cast<int>(size));
    return convertSJIS(dst, capacity, work);
}

}  // namespace

// ---------------------------------------------------------------------------
// _sFontDatabase

bool _sFontDatabase::createFromFile(const char* path, unsigned long id) {
    // The observer is told after the attempt, with the real outcome, and gets "" in place of a
    // null path so that it can treat the path as a string.
    const bool made = createFromPath(path, id);
    if (askObserver_ != nullptr) askObserver_(path != nullptr ? path : "", made);
    return made;
}

bool _sFontDatabase::createFromPath(const char* path, unsigned long id) {
    // Overwrites pDatabase without releasing what it held, so a loaded object needs destroy before
    // it loads again.
    pDatabase = dalvent::Database::createFromFile(path);
    if (pDatabase == nullptr) {
        _sDebug::putConsole("_sFontDatabase::createFromFile : dalvent database create failed.");
        return false;
    }
    if (!createTexture(id)) {
        _sDebug::putConsole("_sFontDatabase::createFromFile : texture database create failed.");
        return false;
    }
    // Set once both databases exist. destroy relies on this flag before it dereferences the two
    // pointers.
    bCreated = true;
    return true;
}

bool _sFontDatabase::createFromMemory(const void* data, unsigned long size, unsigned long id) {
    pDatabase = dalvent::Database::createFromMemory(data, size);
    if (pDatabase == nullptr) {
        _sDebug::putConsole("_sFontDatabase::createFromMemory : dalvent database create failed.");
        return false;
    }
    if (!createTexture(id)) {
        _sDebug::putConsole("_sFontDatabase::createFromMemory : texture database create failed.");
        return false;
    }
    bCreated = true;
    return true;
}

// Builds the page textures from the font's first texture resource; further resources are not
// looked at. With no resource, an empty one or a failed creation, the font database is released
// here, because bCreated is still false and destroy would only clear the pointer.
bool _sFontDatabase::createTexture(unsigned long id) {
    const auto& textures = pDatabase->texture;
    const dalvent::TextureResource* first = textures.count > 0 ? textures.data[0] : nullptr;
    if (first != nullptr && first->file.getSize() > 0) {
        // An id too large for 32 bits becomes the largest value instead of wrapping round to some
        // other id.
        const uint32_t slot = id > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(id);
        pTextureDatabase =
            _sSerial::_sSceneDatabase::createFromMemory(first->file.getData(), first->file.getSize(), 0, slot);
    }
    if (pTextureDatabase != nullptr) return true;
    // Not created: nothing else would release the font.
    pDatabase->destroy();
    pDatabase = nullptr;
    return false;
}

void _sFontDatabase::destroy() {
    if (bCreated) {
        // The scene database was made from bytes reached through pDatabase, so it is released
        // before the font.
        pTextureDatabase->destroy();
        pDatabase->destroy();
    }
    pTextureDatabase = nullptr;
    pDatabase = nullptr;
    bCreated = false;
}

const dalvent::Glyph* _sFontDatabase::getGlyphByIndex(unsigned short i) const {
    if (pDatabase == nullptr || i >= pDatabase->glyph.count) return nullptr;
    return pDatabase->glyph.data[i];
}

uint32_t _sFontDatabase::getPageNumber() const {
    if (pDatabase == nullptr || pTextureDatabase == nullptr) return 0;
    // A negative count becomes 0 first, since the cast would turn it into a huge page number. With
    // tex_page 4 and 3 textures the result is 3.
    const int32_t textures = std::max<int32_t>(0, pTextureDatabase->getTextureNumber());
    return std::min<uint32_t>(pDatabase->tex_page, static_cast<uint32_t>(textures));
}

_sSerial::_sTexture* _sFontDatabase::getPageTexture(uint32_t page) const {
    // The page test also covers unloaded databases, for which getPageNumber gives 0.
    return page < getPageNumber() ? pTextureDatabase->getTexture(static_cast<int32_t>(page)) : nullptr;
}

// ---------------------------------------------------------------------------
// _sFontGlyph

bool _sFontGlyph::setCharByUNICODE(unsigned short code) {
    // Cleared first, so that a failed lookup cannot leave the previous character's glyph or
    // texture behind when the object is reused.
    pTexture = nullptr;
    pGlyph = nullptr;
    const dalvent::Database* db = pFontDatabase != nullptr ? pFontDatabase->pDatabase : nullptr;
    if (db == nullptr) return false;
    pGlyph = db->getGlyphByUNICODE(code);
    if (pGlyph == nullptr) return false;
    // Still a success: a character without an image, such as a blank, has an advance that callers
    // need.
    if (pGlyph->page == dalvent::Glyph::kNO_PAGE) return true;
    _sSerial::_sTexture* page = pFontDatabase->getPageTexture(pGlyph->page);
    if (page == nullptr) return true;
    pTexture = page;
    // A box from x 10 to 20 gives a width of 12. With fU starting one texel earlier, at 9, the
    // rectangle covers texels 9 to 21 and so keeps a border on both sides.
    usWidth = static_cast<uint16_t>(pGlyph->box_x2 - pGlyph->box_x1 + 2);
    usHeight = static_cast<uint16_t>(pGlyph->box_y2 - pGlyph->box_y1 + 2);
    // Held as floats so that the divisions below give fractions of the page and not integer
    // results.
    const float w = page->width, h = page->height;
    fU = static_cast<float>(pGlyph->box_x1 - 1) / w;
    fV = static_cast<float>(pGlyph->box_y1 - 1) / h;
    fUWidth = usWidth / w;
    fVHeight = usHeight / h;
    return true;
}

// ---------------------------------------------------------------------------
// _sFontManager

_sFontManager::~_sFontManager() { terminate(); }

void _sFontManager::initialize(unsigned long databaseNumber, unsigned long bufferSize) {
    // Makes a second initialize start from nothing. It also means that a refused size below leaves
    // the manager empty, not in its former state.
    terminate();
    // The buffer limit keeps (bufferSize + 1) * 2 within the 32-bit size that the platform
    // allocator is given.
    if (databaseNumber > UINT32_MAX || bufferSize >= UINT32_MAX / 2) return;
    const uint64_t slotBytes = uint64_t{databaseNumber} * sizeof(Slot);
    if (slotBytes > UINT32_MAX) return;
    pBuffer = static_cast<uint16_t*>(kiv::Platform::malloc(static_cast<uint32_t>((bufferSize + 1) * 2)));
    pSlot = slotBytes != 0 ? static_cast<Slot*>(kiv::Platform::malloc(static_cast<uint32_t>(slotBytes))) : nullptr;
    // ulDatabaseNumber is still 0 here, so terminate frees the two blocks without walking slots
    // that have not been cleared yet.
    if (pBuffer == nullptr || (slotBytes != 0 && pSlot == nullptr)) {
        terminate();
        return;
    }
    // Zeroed slots read as unused with a null page list, which is what freeSlot and the bUse tests
    // expect. No databases at all is allowed and leaves pSlot null.
    if (pSlot != nullptr) std::memset(static_cast<void*>(pSlot), 0, static_cast<size_t>(slotBytes));
    pBuffer[0] = 0;
    ulDatabaseNumber = static_cast<uint32_t>(databaseNumber);
    ulBufferSize = static_cast<uint32_t>(bufferSize);
    ulCharacterNumber = 0;
    pWrite = pBuffer;
    pBufferEnd = pBuffer + bufferSize;
}

// The single bounds check for slot numbers; callers outside the manager's own loops come through
// here and handle null.
_sFontManager::Slot* _sFontManager::getSlot(unsigned long slot) const {
    return pSlot != nullptr && slot < ulDatabaseNumber ? &pSlot[slot] : nullptr;
}

// Frees the slot's vertex arrays and page list and blanks the record. Quads not drawn yet are
// lost; the font and the scene pass are not owned and stay alive.
void _sFontManager::freeSlot(Slot& slot) {
    for (uint32_t i = 0; i < slot.ulPageNumber; ++i)
        if (slot.pPage[i].pVertex != nullptr) kiv::Platform::free(slot.pPage[i].pVertex);
    if (slot.pPage != nullptr) kiv::Platform::free(slot.pPage);
    slot = Slot{};
}

void _sFontManager::setDatabase(unsigned long slot, _sFontDatabase* db, _sSceneManager* pass) {
    Slot* s = getSlot(slot);
    if (s == nullptr) return;
    // Releases the arrays of an earlier font, so a slot can be set again without unsetDatabase.
    freeSlot(*s);
    s->bUse = true;
    s->pFontDatabase = db;
    s->pSceneManager = pass;
    const uint32_t pages = db != nullptr ? db->getPageNumber() : 0;
    // The slot stays in use without pages: its text can still be measured and advanced, while
    // registerVertices drops the quads.
    if (pages == 0) return;
    s->pPage = static_cast<Page*>(kiv::Platform::malloc(pages * static_cast<uint32_t>(sizeof(Page))));
    if (s->pPage == nullptr) return;
    s->ulPageNumber = pages;
    // Worked out in 64 bits, as the product can pass 32. A buffer of 1024 characters gives 1024 *
    // 6 = 6144 vertices for each page.
    const uint64_t bytes = uint64_t{ulBufferSize} * kQuadVertices * sizeof(_sVertexPCT);
    for (uint32_t i = 0; i < pages; ++i) {
        s->pPage[i].ulQuadNumber = 0;
        // A page whose array is too large or cannot be had keeps null, and registerVertices then
        // skips that page alone.
        s->pPage[i].pVertex = bytes != 0 && bytes <= UINT32_MAX
                                  ? static_cast<_sVertexPCT*>(kiv::Platform::malloc(static_cast<uint32_t>(bytes)))
                                  : nullptr;
    }
}

void _sFontManager::unsetDatabase(unsigned long slot) {
    if (Slot* s = getSlot(slot)) freeSlot(*s);
}

void _sFontManager::terminate() {
    if (pSlot != nullptr) {
        // The slots' arrays go before the table that points to them. Clearing the members
        // afterwards makes a second call do nothing and turns the other methods into no-ops.
        for (uint32_t i = 0; i < ulDatabaseNumber; ++i) freeSlot(pSlot[i]);
        kiv::Platform::free(pSlot);
    }
    if (pBuffer != nullptr) kiv::Platform::free(pBuffer);
    pSlot = nullptr;
    pBuffer = pWrite = pBufferEnd = nullptr;
    ulDatabaseNumber = 0;
    ulBufferSize = 0;
    ulCharacterNumber = 0;
}

float _sFontManager::roundUnit(float v) {
    // Examples: 2.5 becomes 3.0 and then 3, 2.4 becomes 2.9 and then 2, and -1.2 becomes -0.7 and
    // then 0, because the cast cuts toward zero.
    const float t = v + 0.5f;
    // Beyond int range a float is whole already (and NaN stays NaN).
    if (!(t > -2147483648.0f && t < 2147483648.0f)) return v;
    return static_cast<float>(static_cast<int>(t));
}

void _sFontManager::registerVertices(const _sVertexPCT* six, unsigned long slot, unsigned long page) {
    const Slot* s = getSlot(slot);
    if (s == nullptr || !s->bUse || page >= s->ulPageNumber) return;
    Page& p = s->pPage[page];
    // Capacity is counted in quads per page. A drop shadow is a quad of its own, so shadowed text
    // fills a page twice as fast.
    if (p.pVertex == nullptr || p.ulQuadNumber >= ulBufferSize) return;
    _sVertexPCT* out = p.pVertex + size_t{p.ulQuadNumber} * kQuadVertices;
    for (uint32_t i = 0; i < kQuadVertices; ++i) {
        out[i] = six[i];
        // Whole units are applied to x and y alone; depth, colour and texture coordinates stay as
        // copied.
        out[i].position.x = roundUnit(six[i].position.x);
        out[i].position.y = roundUnit(six[i].position.y);
    }
    ++p.ulQuadNumber;
}

uint32_t _sFontManager::getRoom(const uint16_t* p) const {
    if (pBuffer == nullptr) return 0;
    // One past the terminator unit, so a fresh buffer of size 1024 reports 1025 units. A pointer
    // outside the buffer gives 0, which the callers use as their validity check.
    const uint16_t* end = pBuffer + ulBufferSize + 1;
    return p >= pBuffer && p <= end ? static_cast<uint32_t>(end - p) : 0;
}

void _sFontManager::advance(uint32_t units) {
    // Capped so that pWrite can reach the end of the buffer but not pass it.
    units = std::min(units, getRoom(pWrite));
    pWrite += units;
    ulCharacterNumber += units;
}

void _sFontManager::appendCharacter(uint16_t c) {
    if (getRoom(pWrite) == 0) return;
    *pWrite++ = c;
    // The count decides whether draw does anything, so text laid out glyph by glyph has to be
    // recorded here to be shown.
    ++ulCharacterNumber;
}

void _sFontManager::draw() {
    if (pSlot == nullptr || pBuffer == nullptr || ulCharacterNumber == 0) return;
    // The quads go out before the rewind. The buffer is not cleared, so pointers into it hold
    // their text only until the next frame's strings overwrite it.
    drawFonts();
    ulCharacterNumber = 0;
    pWrite = pBuffer;
}

// Walks slots and then pages in index order, which fixes the order in which primitives reach a
// pass. Every page needs its own primitive because each has its own texture.
void _sFontManager::drawFonts() {
    for (uint32_t i = 0; i < ulDatabaseNumber; ++i) {
        const Slot& s = pSlot[i];
        if (!s.bUse) continue;
        for (uint32_t page = 0; page < s.ulPageNumber; ++page) {
            Page& p = s.pPage[page];
            if (p.ulQuadNumber == 0) continue;
            _sPrimitive prim;
            const uint32_t count = p.ulQuadNumber * kQuadVertices;
            if (prim.setup(kPrimitiveTriangles, kTextVertexFlags, count))
                std::memcpy(prim.getVertexList(), p.pVertex, size_t{count} * sizeof(_sVertexPCT));
            _sAttribute* a = prim.getAttribute();
            a->ulVertexFlags = kTextVertexFlags;
            a->pTexture = s.pFontDatabase != nullptr ? s.pFontDatabase->getPageTexture(page) : nullptr;
            a->bEnableAlphaBlend = true;
            a->ulTransformKind = ulTransformKind;
            // The manager's bias and transform kind are read now, not when the text was
            // registered, so one value applies to everything collected since the last draw.
            a->usSortGroup = usDepthBias;
            if (s.pSceneManager != nullptr) s.pSceneManager->addPrimitive(&prim);
            // Reset even when the slot has no scene pass, or the quads would pile up until the
            // page is full.
            p.ulQuadNumber = 0;
        }
    }
}

// ---------------------------------------------------------------------------
// _sFont

_sFont::_sFont(_sFontManager* manager, unsigned long databaseIndex, bool vertical)
    : pFontManager(manager),
      ulDatabaseIndex(databaseIndex > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(databaseIndex)),
      bVertical(vertical) {}

uint32_t _sFont::convertString(unsigned short* dst, uint32_t capacity, const char* s, uint32_t sjisBytes) {
    if (dst == nullptr || capacity == 0) return 0;
    // Terminated before anything can fail, so a null string or an unknown encoding leaves a valid
    // empty string for callers that ignore the result.
    dst[0] = 0;
    if (s == nullptr) return 0;
    switch (_idEncoding) {
    case kENCODING_UTF8:
        return convertUTF8(dst, capacity, s);
    case kENCODING_SJIS:
        return convertSJIS(dst, capacity, s);
    case kENCODING_EUC:
        return convertEUC(dst, capacity, s, sjisBytes);
    default:
        return 0;
    }
}

// Counts the string at dst and moves the manager past it and its terminator: "Hello" gives 6. The
// move starts at pWrite and not at dst, so the two must be the same place for the text to be kept.
uint32_t _sFont::commit(const unsigned short* dst) {
    const uint32_t n = boundedLength(dst, pFontManager->getRoom(dst));
    if (n == 0) return 0;
    pFontManager->advance(n + 1);
    return n + 1;
}

uint32_t _sFont::setStringBySJIS(unsigned short* dst, const char* s) {
    if (pFontManager == nullptr || s == nullptr) return 0;
    const uint32_t room = pFontManager->getRoom(dst);
    // Zero room means a full buffer or a dst outside it; both are refused before anything is
    // written.
    if (room == 0) return 0;
    convertSJIS(dst, room, s);
    return commit(dst);
}

uint32_t _sFont::setStringByEUC(unsigned short* dst, const char* s) {
    if (pFontManager == nullptr || s == nullptr) return 0;
    const uint32_t room = pFontManager->getRoom(dst);
    if (room == 0) return 0;
    // The Shift_JIS step is limited to kWorkSize bytes here, whatever room the character buffer
    // has.
    convertEUC(dst, room, s, kWorkSize);
    return commit(dst);
}

uint32_t _sFont::setStringByUTF8(unsigned short* dst, const char* s) {
    if (pFontManager == nullptr || s == nullptr) return 0;
    const uint32_t room = pFontManager->getRoom(dst);
    if (room == 0) return 0;
    convertUTF8(dst, room, s);
    return commit(dst);
}

uint32_t _sFont::setStringByUNICODE(const unsigned short* s) {
    if (pFontManager == nullptr || s == nullptr) return 0;
    unsigned short* dst = pFontManager->pWrite;
    const uint32_t room = pFontManager->getRoom(dst);
    if (room == 0) return 0;
    // One unit is held back for the terminator: with 10 units of room, 9 characters are kept.
    const uint32_t n = boundedLength(s, room - 1);
    // memmove, because s may itself lie in the character buffer and overlap dst.
    std::memmove(dst, s, size_t{n} * sizeof *s);
    dst[n] = 0;
    return commit(dst);
}

// Common path of both putFormat forms: format into a stack buffer, convert into the character
// buffer, commit, then register the quads.
float _sFont::putFormatV(const char* format, va_list args) {
    char text[kWorkSize];
    if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = 0;
    if (pFontManager == nullptr) return 0.0f;
    // Kept because commit moves pWrite on, and the string still has to be read from its start
    // afterwards.
    unsigned short* dst = pFontManager->pWrite;
    if (convertString(dst, pFontManager->getRoom(dst), text, kWorkSize) == 0) return 0.0f;
    commit(dst);
    return pFontManager->ulTransformKind != 0 ? registerString(dst) : registerString3D(dst);
}

float _sFont::putFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const float advance = putFormatV(format, args);
    va_end(args);
    return advance;
}

float _sFont::putFormat(float x, float y, const char* format, ...) {
    // The new position stays set after the call, and drawing does not move it. To continue a line,
    // add the returned advance to x.
    fX = x;
    fY = y;
    va_list args;
    va_start(args, format);
    const float advance = putFormatV(format, args);
    va_end(args);
    return advance;
}

const _sFontDatabase* _sFont::getFontDatabase() const {
    const _sFontManager::Slot* s = pFontManager != nullptr ? pFontManager->getSlot(ulDatabaseIndex) : nullptr;
    return s != nullptr && s->bUse ? s->pFontDatabase : nullptr;
}

// Null for the terminator, an unused slot or an unloaded font, so the measuring methods need just
// one test.
const dalvent::Glyph* _sFont::getGlyph(unsigned short c) const {
    const _sFontDatabase* db = getFontDatabase();
    if (c == 0 || db == nullptr || db->pDatabase == nullptr) return nullptr;
    return db->pDatabase->getGlyphByUNICODE(c);
}

// Builds one glyph's quad at the cursor and returns its scaled advance. The cursor does not move;
// callers step it themselves.
float _sFont::layoutGlyph(unsigned short c, bool world, bool turnedUV) {
    const _sFontDatabase* db = getFontDatabase();
    _sFontGlyph g(db);
    if (c == 0 || !g.setCharByUNICODE(c)) return 0.0f;
    const dalvent::Glyph& G = *g.pGlyph;
    // A vertical font steps down the screen, so its advance takes the y scale.
    const float advance = G.cell_inc_x * (bVertical ? fScaleY : fScaleX);
    if (g.pTexture == nullptr) return advance;

    const float sx = fScaleX, sy = fScaleY;
    const float m = db->pDatabase->glyph_margin;
    const float asc = db->pDatabase->max_ascent;
    // With max_ascent 20, origin_y 16 and margin 1 the quad starts 3 units from the top of the
    // line, before scaling.
    const float across = asc - G.origin_y - m;  // from the top of the line
    const float along = static_cast<float>(G.origin_x) - m;
    const float w = g.usWidth, h = g.usHeight;
    // Screen y grows downward and world y upward; this sign lets one set of formulas serve both.
    const float down = world ? -1.0f : 1.0f;
    float x0, x1, y0, y1;
    if (!bVertical) {
        x0 = fX + along * sx;
        x1 = x0 + w * sx;
        y0 = fY + down * across * sy;
        y1 = y0 + down * h * sy;
    } else {
        // Vertical glyphs lie on their side: the top of the line faces right and the quad grows
        // left from fX. A 12 by 18 glyph covers 18 across and 12 down.
        x1 = fX - across * sx;
        x0 = x1 - h * sx;
        y0 = fY + down * along * sy;
        y1 = y0 + down * w * sy;
    }

    const float u0 = g.fU, u1 = g.fU + g.fUWidth, v0 = g.fV, v1 = g.fV + g.fVHeight;
    // Corners: top-right, top-left, bottom-left, bottom-right, with their
    // colour entries and texture coordinates.
    struct Corner {
        float x, y;
        int colour;
        float u, v;
    };
    // Turned coordinates put the image's top-left at the quad's top-right, a quarter turn
    // clockwise. Colours stay with the quad's own corners, so gradients do not turn.
    const Corner tr{x1, y0, 1, turnedUV ? u0 : u1, v0};
    const Corner tl{x0, y0, 0, u0, turnedUV ? v1 : v0};
    const Corner bl{x0, y1, 2, turnedUV ? u1 : u0, v1};
    const Corner br{x1, y1, 3, u1, turnedUV ? v0 : v1};
    // Two triangles that share the diagonal from top-right to bottom-left, both with the same
    // winding.
    const Corner order[kQuadVertices] = {tr, tl, bl, br, tr, bl};
    _sVertexPCT quad[kQuadVertices];
    for (uint32_t i = 0; i < kQuadVertices; ++i) {
        quad[i].position = {order[i].x, order[i].y, fZ};
        quad[i].color = vertexColor(color[order[i].colour]);
        quad[i].texCoord0 = {order[i].u, order[i].v};
    }
    if (pFontManager != nullptr && bShadow) {
        _sVertexPCT shadow[kQuadVertices];
        for (uint32_t i = 0; i < kQuadVertices; ++i) {
            shadow[i] = quad[i];
            // The offset is a fixed 2 units right and 2 down, not scaled with the text.
            shadow[i].position.x += 2.0f;
            shadow[i].position.y += 2.0f * down;
            shadow[i].color = shadowColor(quad[i].color);
        }
        // Registered before the glyph, so within the page's vertex list the shadow comes first and
        // the glyph after it.
        pFontManager->registerVertices(shadow, ulDatabaseIndex, G.page);
    }
    if (pFontManager != nullptr) pFontManager->registerVertices(quad, ulDatabaseIndex, G.page);
    return advance;
}

float _sFont::registerCharacter(unsigned short c) { return layoutGlyph(c, false, bVertical); }

float _sFont::registerCharacter3D(unsigned short c) { return layoutGlyph(c, true, bVertical); }

// Runs the string along x, also for a vertical font, with unturned texture coordinates.
// layoutGlyph reads fX, so the pen is written there for each glyph and the start restored at the
// end.
float _sFont::registerStringAs(const unsigned short* s, bool world) {
    if (s == nullptr) return 0.0f;
    const float start = fX;
    float pen = fX;
    uint32_t total = 0;
    for (; *s != 0; ++s) {
        const dalvent::Glyph* g = getGlyph(*s);
        // A character the font lacks takes no space, as in getStringWidth.
        if (g == nullptr) continue;
        fX = pen;
        layoutGlyph(*s, world, false);
        pen += g->cell_inc_x * fScaleX;
        // Sums unscaled advances and scales once at the end, which makes the result equal to
        // getStringWidth for the same string.
        total += g->cell_inc_x;
    }
    fX = start;
    return static_cast<float>(total) * (bVertical ? fScaleY : fScaleX);
}

float _sFont::registerString(const unsigned short* s) { return registerStringAs(s, false); }

float _sFont::registerString3D(const unsigned short* s) { return registerStringAs(s, true); }

float _sFont::getNextCharOffset(unsigned short c) const {
    const dalvent::Glyph* g = getGlyph(c);
    // Uses the same formula as the advance of layoutGlyph, so lines measured with this match lines
    // drawn.
    return g != nullptr ? g->cell_inc_x * (bVertical ? fScaleY : fScaleX) : 0.0f;
}

float _sFont::getCharWidth(unsigned short c) const {
    _sFontGlyph g(getFontDatabase());
    if (c == 0 || !g.setCharByUNICODE(c) || g.pTexture == nullptr) return 0.0f;
    // Size of the quad with its border texels, not the advance. A blank without a texture gives 0
    // here though it still advances; width and height swap for turned glyphs.
    return (bVertical ? g.usHeight : g.usWidth) * fScaleX;
}

float _sFont::getCharHeight(unsigned short c) const {
    _sFontGlyph g(getFontDatabase());
    if (c == 0 || !g.setCharByUNICODE(c) || g.pTexture == nullptr) return 0.0f;
    return (bVertical ? g.usWidth : g.usHeight) * fScaleY;
}

float _sFont::getMaxHeight() const {
    const _sFontDatabase* db = getFontDatabase();
    if (db == nullptr || db->pDatabase == nullptr) return 0.0f;
    // Extent across the line. That direction is x for a vertical font, hence the x scale.
    return db->pDatabase->max_glyph_h * (bVertical ? fScaleX : fScaleY);
}

float _sFont::getStringWidth(const unsigned short* s) const {
    if (s == nullptr) return 0.0f;
    uint32_t total = 0;
    for (; *s != 0; ++s)
        if (const dalvent::Glyph* g = getGlyph(*s)) total += g->cell_inc_x;
    return static_cast<float>(total) * (bVertical ? fScaleY : fScaleX);
}

float _sFont::getStringWidth(const char* s) const {
    unsigned short units[kWorkSize];
    // A null string arrives as an empty one and measures 0. Text beyond the work buffer is not
    // counted.
    convertString(units, kWorkSize, s, kWorkSize);
    return getStringWidth(units);
}
