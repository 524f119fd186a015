// PLACEHOLDER, to be deleted when the renderer's immediate drawing and text
// classes land and its setters feed the standard constant store: the least
// of them that the debug overlay (Fix.cpp) calls, under their own names
// where a class is concerned. The overlay then includes the renderer's
// headers and calls _sRender::loadTexture, drawPrimitive, setViewProjMatrix
// and setMaterialColor where it calls pendingh33:: now.
#pragma once

#include <cstdint>

#include "src/scene/Scene.h"

namespace dalvent {
class Database;
class Glyph;
}  // namespace dalvent

namespace _sSerial {
class _sSceneDatabase;
class _sTexture;
struct _sMatrix44;
struct _sVector4d;
}  // namespace _sSerial

// Immediate vertices; the colour is the bytes red, green, blue, alpha.
struct _sPolyVertexPC {
    float x, y, z;
    uint8_t r, g, b, a;
};

struct _sPolyVertexPCT {
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};

// A font database and the scene database holding its glyph pages.
class _sFontDatabase {
public:
    bool bCreated = false;
    dalvent::Database* pDatabase = nullptr;
    _sSerial::_sSceneDatabase* pTextureDatabase = nullptr;

    // Destroys both only when created; always forgets them.
    void destroy();
};

// One character of a font: its glyph, page texture and quad.
class _sFontGlyph {
public:
    explicit _sFontGlyph(const _sFontDatabase* db) : pFontDatabase(db) {}
    virtual ~_sFontGlyph() = default;

    const _sFontDatabase* pFontDatabase;
    _sSerial::_sTexture* pTexture = nullptr;
    const dalvent::Glyph* pGlyph = nullptr;
    uint16_t usWidth = 0;
    uint16_t usHeight = 0;
    float fU = 0.0f;
    float fV = 0.0f;
    float fUWidth = 0.0f;
    float fVHeight = 0.0f;

    // False when the font has no glyph for the code; a glyph without a page
    // (or with one the page database lacks) has no texture.
    bool setCharByUNICODE(unsigned short code);
};

namespace pendingh33 {

// Nothing is drawn until the renderer's own land.
void loadTexture(uint32_t unit, const _sSerial::_sTexture* texture);
void drawPrimitive(_sScene::PRIMITIVE_TYPE type, uint32_t count, const _sPolyVertexPC* vertices);
void drawPrimitive(_sScene::PRIMITIVE_TYPE type, uint32_t count, const _sPolyVertexPCT* vertices,
                   const _sSerial::_sTexture* texture);

// _sRender's setters as they are, and what they do not yet do: the view
// projection and the material colour written into the shader manager's
// standard constant store (world and view the unit matrix, projection m;
// the colour and its fourth component as the opacity), which the shaders
// of the immediate primitives read.
void setViewProjMatrix(const _sSerial::_sMatrix44& m);
void setMaterialColor(const _sSerial::_sVector4d& colour);

}  // namespace pendingh33
