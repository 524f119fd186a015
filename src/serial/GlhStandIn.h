// PLACEHOLDER. The least of the renderer's GL utility (qv::glh_util,
// sGetGLU) that the scene classes and the extension loading call: texture
// creation from memory, with DDS images and cube maps, and the console's
// line splitting. Replaced by the renderer's own when it lands; the names
// are those it will have.
#pragma once

#include <cstdint>

namespace qv {

class glh_util {
public:
    // Sets target to GL_TEXTURE_2D, or GL_TEXTURE_CUBE_MAP for a DDS cube
    // map; generates, binds and names a texture with clamp-to-edge wrapping
    // and linear filtering. A DDS file is uploaded with its levels and faces
    // once parseDds has checked it against size; other data is taken as
    // width x height 32-bit texels (bytes rotated to R, G, B, A) when size
    // holds them. Anything else leaves the texture empty.
    void createTextureFromMem(const void* data, uint32_t size, int width, int height, unsigned int& target,
                              unsigned int& name);
    // Each piece of text up to a separator on a console line of its own.
    void putConsoleSeparate(const char* text, char separator);
};

}  // namespace qv

qv::glh_util* sGetGLU();
