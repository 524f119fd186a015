// PLACEHOLDER: see PendingH33.h.
#include "src/system/PendingH33.h"

#include "font/Database.h"
#include "src/scene/Camera.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/ShaderConstant.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/serial/Math.h"
#include "src/serial/SceneDatabase.h"

// bCreated says whether the two databases are this object's to destroy; when it is false the
// pointers are just dropped. Clearing it keeps a second call from destroying them again.
void _sFontDatabase::destroy() {
    if (bCreated) {
        if (pTextureDatabase != nullptr) pTextureDatabase->destroy();
        if (pDatabase != nullptr) pDatabase->destroy();
        bCreated = false;
    }
    pDatabase = nullptr;
    pTextureDatabase = nullptr;
}

// The size and texture coordinates are written only when a usable page is found, so a non-null
// pTexture tells that they belong to this character.
bool _sFontGlyph::setCharByUNICODE(unsigned short code) {
    pTexture = nullptr;
    pGlyph = nullptr;
    if (pFontDatabase == nullptr || pFontDatabase->pDatabase == nullptr) return false;
    pGlyph = pFontDatabase->pDatabase->getGlyphByUNICODE(code);
    if (pGlyph == nullptr) return false;
    _sSerial::_sSceneDatabase* pages = pFontDatabase->pTextureDatabase;
    if (pGlyph->page == dalvent::Glyph::kNO_PAGE || pages == nullptr) return true;
    _sSerial::_sTexture* page = pages->getTexture(pGlyph->page);
    // The page size is a divisor below, so a page with a zero side counts as no texture.
    if (page == nullptr || page->width == 0 || page->height == 0) return true;
    pTexture = page;
    // The quad is the glyph's box widened by one texel on each side: x1 = 10 and x2 = 20 on a page
    // 256 wide give width 12, fU 9/256 and fUWidth 12/256, so it ends at texel 21.
    usWidth = static_cast<uint16_t>(pGlyph->box_x2 - pGlyph->box_x1 + 2);
    usHeight = static_cast<uint16_t>(pGlyph->box_y2 - pGlyph->box_y1 + 2);
    fU = (static_cast<float>(pGlyph->box_x1) - 1.0f) / page->width;
    fV = (static_cast<float>(pGlyph->box_y1) - 1.0f) / page->height;
    fUWidth = static_cast<float>(usWidth) / page->width;
    fVHeight = static_cast<float>(usHeight) / page->height;
    return true;
}

namespace pendingh33 {

namespace {

// Null while there is no shader manager; the setters then do only the _sRender part.
_sShaderConstant* store() {
    return _sScene::pShaderManager != nullptr ? _sScene::pShaderManager->getShaderConstant() : nullptr;
}

}  // namespace

void setViewProjMatrix(const _sSerial::_sMatrix44& m) {
    _sRender::setViewProjMatrix(m, _sCamera::kPROJ_ORTHO);
    if (_sShaderConstant* s = store()) {
        // m already combines view and projection, so the other two matrices must be unit or a
        // transform would be applied twice.
        s->worldMatrix = _sSerial::_sMatrix34::unit;
        s->viewMatrix = _sSerial::_sMatrix34::unit;
        s->projectionMatrix = m;
    }
}

void setMaterialColor(const _sSerial::_sVector4d& colour) {
    _sRender::setMaterialColor(colour);
    if (_sShaderConstant* s = store()) {
        s->materialConstant = colour;
        s->materialOpacity = colour.w;
    }
}

}  // namespace pendingh33
