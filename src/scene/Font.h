// The text front end: bitmap fonts drawn as textured quads.
//
// _sFontDatabase loads one font: the font database (dalvent) and the scene
// database made from its texture blob, whose texture i is glyph page i.
// _sFontManager collects, for one frame, the quads of every font it serves
// per font slot and texture page, and hands each non-empty page to the
// slot's scene pass as one immediate primitive when its owner calls draw.
// _sFont is a text cursor (position, scale, corner colours, drop shadow,
// vertical glyphs) that converts strings from the program's encoding into
// the manager's character buffer and lays glyphs out.
//
//     _sFontDatabase db;
//     db.createFromFile("font.dxz", 0);
//     _sFontManager manager;
//     manager.initialize(1, 1024);
//     manager.setDatabase(0, &db, pass);
//     _sFont font(&manager, 0, false);
//     font.putFormat(10, 20, "%d points", 15);
//     manager.draw();                      // once a frame, after all text
//
// Quad vertices (_sSerial::_sVertexPCT) carry their colour as the bytes red,
// green, blue, alpha, as the vertex drawing reads them.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "src/serial/Math.h"
#include "src/serial/VertexRecords.h"

class _sSceneManager;
namespace dalvent {
class Database;
class Glyph;
}  // namespace dalvent
namespace _sSerial {
class _sSceneDatabase;
class _sTexture;
}  // namespace _sSerial

class _sFontDatabase {
public:
    // The font database, then the scene database of its first texture
    // resource under id (0: a free one). False (and nothing kept) when
    // either fails.
    bool createFromFile(const char* path, unsigned long id);
    bool createFromMemory(const void* data, unsigned long size, unsigned long id);
    // ---- test hook ----
    // Told of every font file asked for and whether it made a font.
    using AskObserver = void (*)(const char* path, bool found);
    static void setAskObserver(AskObserver observer) { askObserver_ = observer; }
    // Releases both when created; clears the pointers.
    void destroy();
    // Null when i is not below the glyph list's length.
    const dalvent::Glyph* getGlyphByIndex(unsigned short i) const;
    // Pages that have a texture: the font's tex_page, at most the textures
    // of the page database.
    uint32_t getPageNumber() const;
    // Null for a page without texture.
    _sSerial::_sTexture* getPageTexture(uint32_t page) const;

    bool bCreated = false;
    dalvent::Database* pDatabase = nullptr;
    _sSerial::_sSceneDatabase* pTextureDatabase = nullptr;

private:
    bool createTexture(unsigned long id);
    bool createFromPath(const char* path, unsigned long id);

    static inline AskObserver askObserver_ = nullptr;
};

// One character's glyph, texture page and texture rectangle.
class _sFontGlyph {
public:
    explicit _sFontGlyph(const _sFontDatabase* db) : pFontDatabase(db) {}
    virtual ~_sFontGlyph() = default;

    // False without a glyph. A glyph without image (page 0xFFFF or a page
    // the font has no texture for) gives true with no texture and leaves the
    // sizes as they were.
    bool setCharByUNICODE(unsigned short code);

    const _sFontDatabase* pFontDatabase;
    _sSerial::_sTexture* pTexture = nullptr;
    const dalvent::Glyph* pGlyph = nullptr;
    // The glyph's texel box plus one texel on each side.
    uint16_t usWidth = 0;
    uint16_t usHeight = 0;
    // Top-left texel and size as texture coordinates of the page.
    float fU = 0.0f;
    float fV = 0.0f;
    float fUWidth = 0.0f;
    float fVHeight = 0.0f;
};

class _sFontManager {
public:
    struct Page {
        uint32_t ulQuadNumber;
        // Room for 6 x capacity vertices; null when it could not be had.
        _sSerial::_sVertexPCT* pVertex;
    };
    struct Slot {
        bool bUse;
        _sFontDatabase* pFontDatabase;
        _sSceneManager* pSceneManager;
        Page* pPage;
        uint32_t ulPageNumber;
    };

    _sFontManager() = default;
    virtual ~_sFontManager();
    _sFontManager(const _sFontManager&) = delete;
    _sFontManager& operator=(const _sFontManager&) = delete;

    // Slots and a character buffer of bufferSize + 1 units; bufferSize is
    // also the quads each page takes a frame.
    void initialize(unsigned long databaseNumber, unsigned long bufferSize);
    // One page record per page of the font (getPageNumber).
    void setDatabase(unsigned long slot, _sFontDatabase* db, _sSceneManager* pass);
    void unsetDatabase(unsigned long slot);
    // Safe to call twice.
    void terminate();
    // Appends six vertices to the page, x and y rounded to whole units;
    // dropped past the page's capacity or outside the slots and pages.
    void registerVertices(const _sSerial::_sVertexPCT* six, unsigned long slot, unsigned long page);
    // Draws and empties the frame's text, only when the character count is
    // not 0 (quads of a frame without characters wait for the next draw).
    void draw();
    // One triangle primitive (layout 0x29, alpha blended) per used slot and
    // page with quads, into the slot's pass; the pages' quads are reset.
    virtual void drawFonts();

    // The slot, or null outside the table.
    Slot* getSlot(unsigned long slot) const;
    // Units of the character buffer left from position p (0 outside it).
    uint32_t getRoom(const uint16_t* p) const;
    // Advances pWrite and the count by units (at most what is left).
    void advance(uint32_t units);
    // One drawn character into the buffer; dropped when it is full.
    void appendCharacter(uint16_t c);

    // Whole units: (float)(int)(v + 0.5), truncating toward zero.
    static float roundUnit(float v);

    uint32_t ulDatabaseNumber = 0;
    uint32_t ulBufferSize = 0;
    uint16_t* pBuffer = nullptr;
    uint32_t ulCharacterNumber = 0;
    uint16_t* pWrite = nullptr;
    uint16_t* pBufferEnd = nullptr;
    // The sort group (coarse depth bias) of every text primitive.
    uint16_t usDepthBias = 0;
    Slot* pSlot = nullptr;
    // 0 world space through the pass camera, 1 screen pixels, 2 and 3 the
    // unprojected-depth forms.
    uint32_t ulTransformKind = 1;

private:
    void freeSlot(Slot& slot);
};

class _sFont {
public:
    // The byte encodings of char strings (_idEncoding).
    static constexpr uint32_t kENCODING_UTF8 = 0;
    static constexpr uint32_t kENCODING_SJIS = 1;
    static constexpr uint32_t kENCODING_EUC = 2;
    // Work buffers of the conversions and formatting.
    static constexpr uint32_t kWorkSize = 1024;

    _sFont(_sFontManager* manager, unsigned long databaseIndex, bool vertical);
    virtual ~_sFont() = default;

    static uint32_t _idEncoding;

    // Convert s into the manager's buffer at dst (within the room left
    // there); when characters came out, pWrite and the count advance by
    // them plus the terminator. The result is that advance.
    uint32_t setStringBySJIS(unsigned short* dst, const char* s);
    uint32_t setStringByEUC(unsigned short* dst, const char* s);
    uint32_t setStringByUTF8(unsigned short* dst, const char* s);
    // length + 1, 0 for an empty string; a string longer than the room is
    // cut.
    uint32_t setStringByUNICODE(const unsigned short* s);
    // Formats (at most 1023 bytes), converts into the buffer and registers
    // the string (3D form when the manager's transform kind is 0).
    float putFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    float putFormat(float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)));

    // One glyph at (fX, fY): screen form y downward, 3D form y upward. The
    // advance; 0 for c = 0 or no glyph.
    float registerCharacter(unsigned short c);
    float registerCharacter3D(unsigned short c);
    // Each character along x from (fX, fY), which stay; the advance.
    float registerString(const unsigned short* s);
    float registerString3D(const unsigned short* s);

    float getNextCharOffset(unsigned short c) const;
    float getCharWidth(unsigned short c) const;
    float getCharHeight(unsigned short c) const;
    float getMaxHeight() const;
    float getStringWidth(const unsigned short* s) const;
    float getStringWidth(const char* s) const;

    // s converted by _idEncoding into dst of capacity units (terminated
    // when capacity is at least 1); EUC-JP goes through a Shift_JIS work
    // buffer of sjisBytes. The units written before the terminator.
    static uint32_t convertString(unsigned short* dst, uint32_t capacity, const char* s, uint32_t sjisBytes);

    _sFontManager* pFontManager;
    uint32_t ulDatabaseIndex;
    bool bShadow = false;
    bool bVertical;
    float fX = 0.0f;
    float fY = 0.0f;
    float fZ = 0.0f;
    // Top-left, top-right, bottom-left, bottom-right.
    _sSerial::_sColor8 color[4] = {_sSerial::_sColor8::white, _sSerial::_sColor8::white, _sSerial::_sColor8::white,
                                   _sSerial::_sColor8::white};
    float fScaleX = 1.0f;
    float fScaleY = 1.0f;

protected:
    // The font database of the slot, or null.
    const _sFontDatabase* getFontDatabase() const;
    const dalvent::Glyph* getGlyph(unsigned short c) const;

private:
    // The glyph's quad (and shadow) in world or screen form; texture
    // coordinates turned when turnedUV.
    float layoutGlyph(unsigned short c, bool world, bool turnedUV);
    float registerStringAs(const unsigned short* s, bool world);
    uint32_t commit(const unsigned short* dst);
    float putFormatV(const char* format, va_list args);
};
