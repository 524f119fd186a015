// Writes uncompressed DDS images without mipmaps, 32-bit A8R8G8B8 or 16-bit
// A4R4G4B4: the page images of font databases and the textures of test
// scenes.
#pragma once

#include <cstdint>
#include <vector>

namespace ddswriter {

enum class Format {
    A8R8G8B8,
    // The top four bits of each channel.
    A4R4G4B4,
};

// width x height texels 0xAARRGGBB a face, rows from the top; a cube map has
// its six faces one after the other. Texels missing at the end are 0.
std::vector<uint8_t> write(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels, bool cubeMap = false,
                           Format format = Format::A8R8G8B8);

}  // namespace ddswriter
