// _sFix: the engine's fixed-grid debug text overlay. Any code on the main
// thread (or the game's draw phase, kept apart from rendering by the scene
// framework's frame hand-off) queues printf-formatted text at a text cell,
// 8 pixels wide and 16 high; once a frame, after the last scene pass, the
// renderer calls execute, which lays every queued string out with a small
// bitmap font, draws all of it in two calls and empties the queue.
//
//     _sFix::initialize(false, nullptr);     // the built-in font
//     _sFix::put(2, 3, "%d fps", fps);      // cell (2, 3): pixel (24, 56)
//     ...                                    // _sScene::execute draws it
//     _sFix::terminate();
//
// Off until initialize succeeds (system flag 0x1000); while off, every put
// does nothing. No locks; queuing must never overlap execute.
//
// Per frame it holds 512 strings, 8192 UCS-2 units of text, 16384 glyph and
// shadow quads and 8192 boxes: what does not fit is dropped. Formatting
// stops at 4095 bytes, an EUC-JP text at 255.
//
// With the environment variable COURTSIDE_FIX_DUMP naming a file, execute
// writes the frame's strings there in drawing order, one line each:
// "<column> <row> <colour> <text in UTF-8>", with a backslash in the text
// written as "\\" and a line feed as "\n". The file is replaced whole every
// frame. For tests only (README.md).
#pragma once

#include <cstdarg>
#include <cstdint>

struct _sPolyVertexPC;
struct _sPolyVertexPCT;

class _sFix {
public:
    // The code of the text handed to the put calls.
    enum FIX_ENCODING_TYPE : uint32_t {
        FIX_ENCODING_UTF8 = 0,
        FIX_ENCODING_SJIS = 1,  // the default
        FIX_ENCODING_EUC = 2,
    };
    // The low three bits pick the colour (0 black, 1 red, 2 green, 3 blue,
    // 4 yellow, 5 cyan, 6 magenta, 7 white, the default); below 8 the text
    // has a drop shadow, from 8 up it stands on a box.
    enum FIX_COLOR_TYPE : uint32_t {};

    static constexpr uint32_t kStringMax = 512;
    static constexpr uint32_t kBufferUnits = 8192;
    static constexpr uint32_t kQuadMax = 16384;
    static constexpr uint32_t kBoxMax = 8192;
    static constexpr uint32_t kFormatBytes = 4096;
    static constexpr uint32_t kEucBytes = 256;

    // Starts the overlay, with the built-in font or, when asked, the file
    // "fix_pc_k.dxz" in the directory (relative to KIV_DIR, "." when unset,
    // ending with '/'; "fix/" when null), the built-in font when that fails.
    // Stays off when even the built-in font cannot be made. Nothing when on.
    static void initialize(bool fileFont, const char* directory = nullptr);
    // Stops the overlay and destroys its font; nothing when off.
    static void terminate();
    // Empties the queue.
    static void clear();

    // The values the next strings take. setColor sets a base colour that no
    // put reads: each put names its own.
    static void setEncoding(FIX_ENCODING_TYPE encoding);
    // The pixel origin added to every string; (8, 8) from _sSystem::create.
    static void setPosition(long x, long y);
    static void setColor(FIX_COLOR_TYPE colour);
    // Strings are drawn by ascending priority, equal ones in queuing order.
    static void setPriority(float priority);
    // Multipliers of the alpha of the text (front) and of its shadow or box
    // (back).
    static void setTransparency(float transparency);
    static void setTransparencyFront(float transparency);
    static void setTransparencyBack(float transparency);

    // Formatted text at column, row (cells), in the colour or in 7.
    static void put(long column, long row, FIX_COLOR_TYPE colour, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void put(long column, long row, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The text as it is.
    static void putPlain(long column, long row, FIX_COLOR_TYPE colour, const char* text);
    static void putPlain(long column, long row, const char* text);
    static void putVaList(long column, long row, FIX_COLOR_TYPE colour, const char* format, va_list args)
        __attribute__((format(printf, 4, 0)));
    static void putVaList(long column, long row, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));

    // Draws the queue over the picture and empties it (with a GL context
    // current; the renderer calls it once a frame).
    static void execute();

    // For tests: the vertices the last execute laid out, kept until the
    // next one: boxes first, then shadow and glyph quads, 6 vertices a quad.
    struct Frame {
        const _sPolyVertexPC* boxes;
        uint32_t boxVertexCount;
        const _sPolyVertexPCT* text;
        uint32_t textVertexCount;
    };
    static Frame getLastFrame();
};
