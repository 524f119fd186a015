/*
 * Collects debug text during a frame and draws it in one go at the frame's end. The put calls
 * format a string, convert it to UCS-2 in a fixed pool and link it into a list sorted by priority;
 * execute walks that list, builds box and glyph vertices in static arrays, draws them and empties
 * the queue. All state is file-wide and has no lock, so queuing and execute must not overlap. The
 * system flag FLAG_FIX_ACTIVE gates everything: initialize sets it and leaves it set only when a
 * font and its texture page were both made.
 */
#include "src/system/Fix.h"

#include <cstdio>
#include <cstdlib>

#include "font/CodeUtils.h"
#include "font/Database.h"
#include "src/scene/Debug.h"
#include "src/scene/GL/PolyVertex.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/Scene.h"
#include "src/serial/Math.h"
#include "src/serial/SceneDatabase.h"
#include "src/system/FixFont.h"
#include "src/system/PendingH33.h"
#include "src/system/System.h"

namespace {

// ARGB values indexed by the low three bits of a string's colour; kBackColour below is read with
// the same index for the shadow or box.
constexpr uint32_t kTextColour[8] = {0xFF000000u, 0xFFFF8080u, 0xFF80FF80u, 0xFF8080FFu,
                                     0xFFFFFF80u, 0xFF80FFFFu, 0xFFFF80FFu, 0xFFFFFFFFu};
// Black text (index 0) gets a grey back, so the two never coincide.
constexpr uint32_t kBackColour[8] = {0xFF404040u, 0xFF400000u, 0xFF004000u, 0xFF000040u,
                                     0xFF404000u, 0xFF004040u, 0xFF400040u, 0xFF404040u};
constexpr _sFix::FIX_COLOR_TYPE kWhite = static_cast<_sFix::FIX_COLOR_TYPE>(7);
constexpr uint32_t kCellWidth = 8;
constexpr uint32_t kCellHeight = 16;
constexpr uint32_t kVerticesPerQuad = 6;
constexpr uint32_t kPageDatabaseId = 511;
constexpr uint32_t kPageBank = static_cast<uint32_t>(-2);
constexpr float kShadowOffset = 2.0f;
constexpr uint32_t kAlphaTestRef = 128;
constexpr const char* kFontFile = "fix_pc_k.dxz";
constexpr const char* kDumpVariable = "COURTSIDE_FIX_DUMP";

struct FixString {
    int32_t x;
    int32_t y;
    uint32_t colour;
    float priority;
    float transparencyFront;
    float transparencyBack;
    // Points into g_wstrFixBuffer and is not owned; it holds only until clear rewinds the pool.
    const uint16_t* text;
    FixString* next;
};

// Slots are filled in queuing order, while drawing follows the next links, so the array order says
// nothing about priority.
FixString g_FixStringList[_sFix::kStringMax];
uint32_t g_ulFixCount = 0;
FixString* g_pFixStringStart = nullptr;
uint16_t g_wstrFixBuffer[_sFix::kBufferUnits];
// The next free unit of the pool; it moves past each accepted string and its terminator.
uint16_t* g_pwstrFixBuffer = g_wstrFixBuffer;
long g_slStartX = 0;
long g_slStartY = 0;
_sFix::FIX_COLOR_TYPE g_baseColorID = kWhite;
float g_basePriority = 0.0f;
float g_baseTransparencyFront = 1.0f;
float g_baseTransparencyBack = 1.0f;
_sFix::FIX_ENCODING_TYPE g_idEncoding = _sFix::FIX_ENCODING_SJIS;

_sFontDatabase sg_fontDB;
// Each character is laid out and its quads written before the next, so one
// glyph object, bound to the overlay's font, serves them all.
_sFontGlyph sg_glyph(&sg_fontDB);
// Sized for the worst case of a shadow and a glyph quad for each unit of the pool: 2 * 8192 =
// 16384 quads. Boxes need one per unit, hence 8192.
_sPolyVertexPCT sg_vertListPCT[_sFix::kQuadMax * kVerticesPerQuad];
_sPolyVertexPC sg_vertListPC[_sFix::kBoxMax * kVerticesPerQuad];
uint32_t sg_vertCountPCT = 0;
uint32_t sg_vertCountPC = 0;

bool active() { return (_sSystem::ulFlags & _sSystem::FLAG_FIX_ACTIVE) != 0; }

// The text of a string into the pool at its next free unit: its length in
// units, or -1 when it does not fit (or the encoding is none of the three).
int convertIntoPool(const char* text, uint16_t* out, int room) {
    if (room <= 0) return -1;
    // The terminator is counted in, so that the UTF-8 decoder converts it too and the scan below
    // can find it.
    const int bytes = dalvent::CodeUtils::strlen(text) + 1;
    switch (g_idEncoding) {
        case _sFix::FIX_ENCODING_UTF8: {
            // The decoder writes the terminator as one more unit; a
            // malformed sequence ends the text where it starts.
            const int units = dalvent::CodeUtils::decodeStrUTF8toUCS2(out, text, bytes, room * 2) / 2;
            // The length excludes the terminator: "Hi" decodes to three units and returns 2.
            for (int i = 0; i < units; ++i)
                if (out[i] == 0) return i;
            // No terminator was written, so one unit must still be free to add it.
            if (units >= room) return -1;
            out[units] = 0;
            return units;
        }
        case _sFix::FIX_ENCODING_SJIS:
            return dalvent::CodeUtils::convertStrSJIStoUCS2(out, text, room);
        case _sFix::FIX_ENCODING_EUC: {
            // A longer text is cut to what the step holds.
            char sjis[_sFix::kEucBytes];
            // EUC text takes two steps, through Shift-JIS on the stack, because the pool is filled
            // from Shift-JIS.
            dalvent::CodeUtils::convertStrEUCtoSJIS(sjis, text, static_cast<int>(sizeof sjis));
            return dalvent::CodeUtils::convertStrSJIStoUCS2(out, sjis, room);
        }
    }
    // Reached when g_idEncoding holds a value outside the enumeration; the string is then dropped.
    return -1;
}

// The single way into the queue for all put variants. A string is taken whole or not at all, and
// the caller is not told when it is dropped.
void queue(long column, long row, _sFix::FIX_COLOR_TYPE colour, const char* text) {
    if (!active() || text == nullptr || g_ulFixCount >= _sFix::kStringMax) return;
    const int room = static_cast<int>(g_wstrFixBuffer + _sFix::kBufferUnits - g_pwstrFixBuffer);
    const int length = convertIntoPool(text, g_pwstrFixBuffer, room);
    // Neither the slot count nor the pool pointer has moved yet, so whatever a failed conversion
    // wrote is simply overwritten by the next string.
    if (length < 0) return;

    FixString& s = g_FixStringList[g_ulFixCount++];
    // Modular, as the cell's pixel position is 32 bits.
    s.x = static_cast<int32_t>(static_cast<uint32_t>(column) * kCellWidth);
    // A negative row survives the unsigned arithmetic: -1 becomes 0xFFFFFFFF, times 16 gives
    // 0xFFFFFFF0, which reads back as -16 pixels.
    s.y = static_cast<int32_t>(static_cast<uint32_t>(row) * kCellHeight);
    // The whole value is kept, not just the low three bits, since layOut still has to tell shadow
    // from box.
    s.colour = colour;
    s.priority = g_basePriority;
    s.transparencyFront = g_baseTransparencyFront;
    s.transparencyBack = g_baseTransparencyBack;
    s.text = g_pwstrFixBuffer;
    g_pwstrFixBuffer += length + 1;

    // After every string of smaller or equal priority.
    FixString** link = &g_pFixStringStart;
    while (*link != nullptr && (*link)->priority <= s.priority) link = &(*link)->next;
    // link addresses the pointer to be changed, either the list head or some next field, so
    // inserting at the front needs no special case. With priorities 0 and 1 queued, a new 0 lands
    // between them.
    s.next = *link;
    *link = &s;
}

// Consumes args; the caller that started the list ends it.
void queueFormatted(long column, long row, _sFix::FIX_COLOR_TYPE colour, const char* format, va_list args) {
    // Tested here as well as in queue, so that a disabled overlay does not pay for the formatting.
    if (!active() || format == nullptr) return;
    char text[_sFix::kFormatBytes];
    // Only a formatting error drops the string. A result of 4096 or more means the text was cut,
    // and the cut text is still queued.
    if (std::vsnprintf(text, sizeof text, format, args) < 0) return;
    queue(column, row, colour, text);
}

// The colour with its alpha scaled, held to a byte.
uint32_t withAlpha(uint32_t argb, float transparency) {
    // For example alpha 255 at transparency 0.5 gives 127.5, stored as 127.
    float alpha = static_cast<float>(argb >> 24) * transparency;
    // Written as a negated test so that a NaN also becomes 0; converting a NaN or an out-of-range
    // float to an integer is undefined.
    if (!(alpha > 0.0f)) alpha = 0.0f;
    if (alpha > 255.0f) alpha = 255.0f;
    return (argb & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24;
}

// The immediate vertices hold the colour as the bytes red, green, blue, alpha.
template <class Vertex>
void setColour(Vertex& v, uint32_t argb) {
    v.r = static_cast<uint8_t>(argb >> 16);
    v.g = static_cast<uint8_t>(argb >> 8);
    v.b = static_cast<uint8_t>(argb);
    v.a = static_cast<uint8_t>(argb >> 24);
}

// The two triangles of a quad: (left, top), (right, top), (left, bottom),
// then (right, top), (left, bottom), (right, bottom).
constexpr int kCornerX[kVerticesPerQuad] = {0, 1, 0, 1, 0, 1};
constexpr int kCornerY[kVerticesPerQuad] = {0, 0, 1, 0, 1, 1};

void addBox(float left, float top, float width, float height, uint32_t colour) {
    // A box is dropped whole when fewer than six vertices are left, so the count stays a multiple
    // of six.
    if (sg_vertCountPC + kVerticesPerQuad > sizeof sg_vertListPC / sizeof sg_vertListPC[0]) return;
    for (uint32_t i = 0; i < kVerticesPerQuad; ++i) {
        _sPolyVertexPC& v = sg_vertListPC[sg_vertCountPC++];
        v.x = left + width * kCornerX[i];
        v.y = top + height * kCornerY[i];
        v.z = 0.0f;
        setColour(v, colour);
    }
}

// Position and texture coordinates use the same corner index, so each corner of the glyph's
// rectangle on the page meets the same corner on screen.
void addQuad(const _sFontGlyph& glyph, float left, float top, uint32_t colour) {
    if (sg_vertCountPCT + kVerticesPerQuad > sizeof sg_vertListPCT / sizeof sg_vertListPCT[0]) return;
    for (uint32_t i = 0; i < kVerticesPerQuad; ++i) {
        _sPolyVertexPCT& v = sg_vertListPCT[sg_vertCountPCT++];
        v.x = left + static_cast<float>(glyph.usWidth) * kCornerX[i];
        v.y = top + static_cast<float>(glyph.usHeight) * kCornerY[i];
        v.z = 0.0f;
        setColour(v, colour);
        v.u = glyph.fU + glyph.fUWidth * kCornerX[i];
        v.v = glyph.fV + glyph.fVHeight * kCornerY[i];
    }
}

// Turns the sorted list into the two vertex arrays. The font must exist, which execute checks
// first.
void layOut() {
    // The counts are reset here and not in clear, which lets getLastFrame still answer after
    // execute has emptied the queue.
    sg_vertCountPC = 0;
    sg_vertCountPCT = 0;
    const dalvent::Database* font = sg_fontDB.pDatabase;
    const float margin = font->glyph_margin;
    const float ascent = font->max_ascent;
    for (const FixString* s = g_pFixStringStart; s != nullptr; s = s->next) {
        // Colour 12 gives index 4, yellow, and being 8 or more it is boxed.
        const uint32_t c = s->colour & 7;
        const uint32_t front = withAlpha(kTextColour[c], s->transparencyFront);
        const uint32_t back = withAlpha(kBackColour[c], s->transparencyBack);
        const bool boxed = s->colour >= 8;
        float penX = static_cast<float>(s->x + g_slStartX);
        const float penY = static_cast<float>(s->y + g_slStartY);
        _sFontGlyph& glyph = sg_glyph;
        for (uint32_t i = 0; i < _sFix::kBufferUnits && s->text[i] != 0; ++i) {
            // A character the font lacks is shown as a question mark; if that is missing too, the
            // unit is skipped and takes no width.
            if (!glyph.setCharByUNICODE(s->text[i])) glyph.setCharByUNICODE('?');
            if (glyph.pGlyph == nullptr) continue;
            // The pen moves by the glyph's own advance, so only the start of a string is bound to
            // the 8-pixel grid.
            const float advance = glyph.pGlyph->cell_inc_x;
            if (glyph.pTexture != nullptr) {
                const float left = penX - margin + glyph.pGlyph->origin_x;
                // Subtracting origin_y from the font's ascent puts glyphs of different heights on
                // one baseline: with ascent 13, origin_y 13 starts at 0 and origin_y 10 starts 3
                // pixels lower.
                const float top = penY - margin + (ascent - glyph.pGlyph->origin_y);
                if (boxed) {
                    // The box spans the advance, not the glyph's bitmap, so the boxes of
                    // neighbouring characters join into a bar.
                    addBox(penX, penY, advance, static_cast<float>(kCellHeight), back);
                } else {
                    // Shadow and glyph share one array, so the shadow must be added first to lie
                    // beneath its glyph.
                    addQuad(glyph, left + kShadowOffset, top + kShadowOffset, back);
                }
                addQuad(glyph, left, top, front);
            }
            // Outside the texture test, so a glyph without an image still moves the pen.
            penX += advance;
        }
    }
}

void loadShader(const char* name) {
    _sShaderManager* manager = _sScene::pShaderManager;
    if (manager == nullptr) return;
    // An unknown name leaves the current shader in place.
    if (_sShader* shader = manager->getShaderByName(name)) manager->loadShader(shader);
}

// Boxes go out before text, so that no box can cover a glyph, whichever string it belongs to.
void draw() {
    _sScene::initializeDirectRender();
    _sRender::setEnableAlphaBlend(true);
    _sRender::setEnablePunchThrough(true, kAlphaTestRef);
    pendingh33::setMaterialColor(_sSerial::_sVector4d{1.0f, 1.0f, 1.0f, 1.0f});
    const uint32_t width = _sSystem::ulWindowSizeX;
    const uint32_t height = _sSystem::ulWindowSizeY;
    _sRender::setViewport(0, 0, width, height);
    // Pixels to clip space: x to 2x/W - 1, y to 1 - 2y/H, z to 2z - 1.
    _sSerial::_sMatrix44 pixels = _sSerial::_sMatrix44::zero;
    // With a width of 640, x = 0 maps to -1, 320 to 0 and 640 to 1.
    pixels.m[0][0] = 2.0f / static_cast<float>(width);
    pixels.m[0][3] = -1.0f;
    // Negative because rows count downwards while clip space y grows upwards.
    pixels.m[1][1] = -2.0f / static_cast<float>(height);
    pixels.m[1][3] = 1.0f;
    pixels.m[2][2] = 2.0f;
    // The vertices have z = 0, which becomes -1, the near plane of GL clip space.
    pixels.m[2][3] = -1.0f;
    pixels.m[3][3] = 1.0f;
    pendingh33::setViewProjMatrix(pixels);
    if (sg_vertCountPC > 0) {
        loadShader("s_C");
        _sRender::drawPrimitive(3, sg_vertCountPC, sg_vertListPC);
    }
    if (sg_vertCountPCT > 0) {
        // One page serves the whole call, so every glyph drawn must lie in texture 0.
        const _sSerial::_sTexture* page = sg_fontDB.pTextureDatabase->getTexture(0);
        _sRender::loadTexture(0, page);
        loadShader("s_C_T");
        _sRender::drawPrimitive(3, sg_vertCountPCT, sg_vertListPCT, page);
    }
    _sScene::terminateDirectRender();
}

// The frame's strings for the tests (Fix.h), written beside the file and
// renamed over it, so that a reader never sees half a frame.
void dump() {
    const char* path = std::getenv(kDumpVariable);
    if (path == nullptr || *path == '\0') return;
    char temporary[4096];
    // snprintf returns the length it needed, so a result of the buffer size or more means the name
    // was cut; writing to a cut name could hit another file.
    if (std::snprintf(temporary, sizeof temporary, "%s.tmp", path) >= static_cast<int>(sizeof temporary)) return;
    FILE* f = std::fopen(temporary, "w");
    if (f == nullptr) return;
    // Static because 32768 bytes are a lot for the stack. A UCS-2 unit needs at most three bytes
    // in UTF-8, so four per unit always suffice.
    static char utf8[_sFix::kBufferUnits * 4];
    for (const FixString* s = g_pFixStringStart; s != nullptr; s = s->next) {
        const int bytes = dalvent::CodeUtils::encodeStrUCS2toUTF8(
            utf8, s->text, dalvent::CodeUtils::wstrlen(s->text), static_cast<unsigned int>(sizeof utf8));
        // Dividing by the cell size gives back the queued column and row; the origin of
        // setPosition is not part of them.
        std::fprintf(f, "%d %d %u ", s->x / static_cast<int32_t>(kCellWidth), s->y / static_cast<int32_t>(kCellHeight),
                     s->colour);
        for (int i = 0; i < bytes; ++i) {
            // The backslash is doubled so that a literal backslash followed by n stays distinct
            // from an escaped line feed.
            if (utf8[i] == '\\') {
                std::fputs("\\\\", f);
            } else if (utf8[i] == '\n') {
                std::fputs("\\n", f);
            } else {
                std::fputc(utf8[i], f);
            }
        }
        std::fputc('\n', f);
    }
    // Buffered data may reach the disk only in fclose, so its result decides whether the old file
    // is replaced; otherwise the temporary is removed.
    const bool written = std::fclose(f) == 0;
    if (!written || std::rename(temporary, path) != 0) std::remove(temporary);
}

// The font's first texture blob as a scene database in the overlay's slot.
_sSerial::_sSceneDatabase* pageDatabase(const dalvent::Database* font) {
    // A null result makes initialize release the font and turn the overlay off.
    if (font->texture.count < 1 || font->texture.data[0] == nullptr) return nullptr;
    const dalvent::FilePrimitive& file = font->texture.data[0]->file;
    if (file.getData() == nullptr || file.getSize() == 0) return nullptr;
    return _sSerial::_sSceneDatabase::createFromMemory(file.getData(), file.getSize(), kPageBank, kPageDatabaseId);
}

// With KIV_DIR unset and no directory given, the path is "./fix/fix_pc_k.dxz". The directory is
// joined without adding a slash after it. Null tells initialize to fall back to the built-in font.
dalvent::Database* fileFont(const char* directory) {
    const char* root = std::getenv("KIV_DIR");
    if (root == nullptr) root = ".";
    char path[4096];
    const int length =
        std::snprintf(path, sizeof path, "%s/%s%s", root, directory != nullptr ? directory : "fix/", kFontFile);
    if (length < 0 || length >= static_cast<int>(sizeof path)) return nullptr;
    _sDebug::putConsole("[_sFix] fix filepath : %s", path);
    dalvent::Database* font = dalvent::Database::createFromFile(path);
    if (font == nullptr) {
        _sDebug::putConsole("[_sFix] err: fix font data '%s' load failed.", path);
        _sDebug::putConsole("[_sFix] shift ASCII only mode.");
    }
    return font;
}

}  // namespace

// Encoding and position are left as they were, so they may be set before this call; priority and
// transparency return to their defaults.
void _sFix::initialize(bool useFileFont, const char* directory) {
    if (active()) return;
    // Set before the font is loaded, so each failing path below has to clear it again.
    _sSystem::ulFlags |= _sSystem::FLAG_FIX_ACTIVE;
    clear();
    g_baseColorID = kWhite;
    g_basePriority = 0.0f;
    g_baseTransparencyFront = 1.0f;
    g_baseTransparencyBack = 1.0f;

    dalvent::Database* font = useFileFont ? fileFont(directory) : nullptr;
    // Serves both cases: no file font was asked for, or loading it failed.
    if (font == nullptr) font = dalvent::Database::createFromMemory(g_dxoFontAscii, g_dxoFontAsciiSize);
    if (font == nullptr) {
        _sDebug::putConsole("[_sFix] err: fix ascii font database create failed.");
        _sDebug::putConsole("[_sFix] TURNED OFF fix.");
        _sSystem::ulFlags &= ~static_cast<uint32_t>(_sSystem::FLAG_FIX_ACTIVE);
        return;
    }
    _sSerial::_sSceneDatabase* pages = pageDatabase(font);
    if (pages == nullptr) {
        // sg_fontDB does not hold the font yet, so terminate would never release it.
        font->destroy();
        _sDebug::putConsole("[_sFix] err: fix font texture scene database create failed.");
        _sDebug::putConsole("[_sFix] TURNED OFF fix.");
        _sSystem::ulFlags &= ~static_cast<uint32_t>(_sSystem::FLAG_FIX_ACTIVE);
        return;
    }
    // Whatever the holder still has is released before it takes over the new pair, which terminate
    // later destroys.
    sg_fontDB.destroy();
    sg_fontDB.pDatabase = font;
    sg_fontDB.pTextureDatabase = pages;
}

void _sFix::terminate() {
    if (!active()) return;
    _sSystem::ulFlags &= ~static_cast<uint32_t>(_sSystem::FLAG_FIX_ACTIVE);
    // The pages go before the font, because they were created from memory that belongs to it.
    if (sg_fontDB.pTextureDatabase != nullptr) sg_fontDB.pTextureDatabase->destroy();
    if (sg_fontDB.pDatabase != nullptr) sg_fontDB.pDatabase->destroy();
    // Null pointers keep execute and a later initialize from touching the destroyed objects.
    sg_fontDB.pTextureDatabase = nullptr;
    sg_fontDB.pDatabase = nullptr;
    clear();
}

// Rewinds the counters without wiping the text; the vertex arrays are left alone.
void _sFix::clear() {
    g_ulFixCount = 0;
    g_pFixStringStart = nullptr;
    g_pwstrFixBuffer = g_wstrFixBuffer;
}

void _sFix::setEncoding(FIX_ENCODING_TYPE encoding) { g_idEncoding = encoding; }
// Read when the frame is laid out, so it also moves strings already queued. Priority and
// transparency, in contrast, are copied into each string as it is queued.
void _sFix::setPosition(long x, long y) {
    g_slStartX = x;
    g_slStartY = y;
}
void _sFix::setColor(FIX_COLOR_TYPE colour) { g_baseColorID = colour; }
void _sFix::setPriority(float priority) { g_basePriority = priority; }
void _sFix::setTransparency(float transparency) {
    g_baseTransparencyFront = transparency;
    g_baseTransparencyBack = transparency;
}
void _sFix::setTransparencyFront(float transparency) { g_baseTransparencyFront = transparency; }
void _sFix::setTransparencyBack(float transparency) { g_baseTransparencyBack = transparency; }

void _sFix::put(long column, long row, FIX_COLOR_TYPE colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    queueFormatted(column, row, colour, format, args);
    va_end(args);
}

void _sFix::put(long column, long row, const char* format, ...) {
    va_list args;
    va_start(args, format);
    queueFormatted(column, row, kWhite, format, args);
    va_end(args);
}

// The text is not a format: a percent sign prints as it is, and the 4095-byte limit of formatting
// does not apply.
void _sFix::putPlain(long column, long row, FIX_COLOR_TYPE colour, const char* text) {
    queue(column, row, colour, text);
}

void _sFix::putPlain(long column, long row, const char* text) { queue(column, row, kWhite, text); }

void _sFix::putVaList(long column, long row, FIX_COLOR_TYPE colour, const char* format, va_list args) {
    queueFormatted(column, row, colour, format, args);
}

void _sFix::putVaList(long column, long row, const char* format, va_list args) {
    queueFormatted(column, row, kWhite, format, args);
}

void _sFix::execute() {
    // Comes before the tests, so a frame without strings still replaces the dump, with an empty
    // file.
    dump();
    // On this early return the vertices of the previous layout stay in place, and getLastFrame
    // goes on reporting them.
    if (!active() || sg_fontDB.pDatabase == nullptr || g_ulFixCount == 0) return;
    layOut();
    draw();
    clear();
}

// The pointers lead into the static arrays, so the next layout overwrites what they show.
_sFix::Frame _sFix::getLastFrame() { return {sg_vertListPC, sg_vertCountPC, sg_vertListPCT, sg_vertCountPCT}; }
