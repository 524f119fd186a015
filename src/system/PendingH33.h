// PLACEHOLDER, to be deleted when the renderer's text classes land and its
// setters feed the standard constant store: the least of _sFontDatabase and
// _sFontGlyph that the debug overlay (Fix.cpp) uses, under their own names,
// and the two setters it calls. The overlay then includes the renderer's
// header of the text classes and calls _sRender::setViewProjMatrix and
// _sRender::setMaterialColor where it calls pendingh33:: now.
#pragma once

#include <cstdint>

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

// _sRender's setters as they are, and what they do not yet do: the view
// projection and the material colour written into the shader manager's
// standard constant store (world and view the unit matrix, projection m;
// the colour and its fourth component as the opacity), which the shaders
// of the immediate primitives read.
void setViewProjMatrix(const _sSerial::_sMatrix44& m);
void setMaterialColor(const _sSerial::_sVector4d& colour);

}  // namespace pendingh33
