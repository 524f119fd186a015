// qv::glh_util, reached through sGetGLU(): GL textures from DDS images and
// raw 32-bit images, in memory or in files; diagnostic text split into
// console lines; ARB assembly and GLSL programs compiled and linked. It has
// no state. Main thread only, with a GL context current.
//
// Images come from outside: the readers take the bytes there are and check
// the header and every level against them before anything is uploaded. An
// image they refuse leaves the texture they made without an image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv {

namespace dds {

// Cube faces in upload order.
extern const uint32_t g_texCubeMapFaceID[6];

constexpr uint32_t kHeaderSize = 128;  // magic and header: pixel data starts here
constexpr uint32_t kMaxSide = 32768;
// GL holds no more levels than a 32768 side has; later ones are not uploaded.
constexpr uint32_t kMaxLevels = 16;

// One glTexImage2D or glCompressedTexImage2DARB call.
struct LevelUpload {
    uint32_t face;  // 0 to 5, cube faces in g_texCubeMapFaceID order
    uint32_t level;
    uint32_t width;
    uint32_t height;
    size_t offset;  // from the start of the image
    uint32_t size;  // bytes GL reads
};

// What loadDDStexture does with an image: the uploads in call order and the
// maximum level it sets, or a refusal with its message (null when the image
// is refused silently: not a DDS image).
struct Plan {
    enum Path : uint8_t { kREFUSED, kCOMPRESSED, kUNCOMPRESSED, kFLOAT };
    Path path = kREFUSED;
    const char* message = nullptr;
    // The four-character code, for the message of an unknown one.
    uint32_t fourCC = 0;
    bool cubeMap = false;
    uint32_t internalFormat = 0;
    uint32_t pixelFormat = 0;  // uncompressed and float paths
    uint32_t pixelType = 0;
    // The float path without float textures: GL converts to bytes.
    bool floatToByte = false;
    uint32_t uploadCount = 0;
    LevelUpload uploads[6 * kMaxLevels] = {};
    // GL_TEXTURE_MAX_LEVEL: the levels of the last face minus 1; -1 when no
    // level was uploaded, and then it is not set.
    int32_t maxLevel = -1;
};

// The GL features the readers use (texture_lod, texture_float), copied
// from the extension loading when the graphics start: the scene classes
// that create textures then link without the engine.
struct Features {
    bool textureLod = false;
    bool textureFloat = false;
};
extern Features g_features;

// Whether the bytes start with "DDS ".
bool isDDS(const void* image, size_t size);
// Whether a DDS image is a cube map (false when its header is cut short).
bool isCubeMap(const void* image, size_t size);
// The upload plan of an image; textureFloat says whether float textures
// are available.
void plan(const void* image, size_t size, bool textureFloat, Plan& out);

}  // namespace dds

class glh_util {
public:
    static constexpr uint32_t kRawHeaderSize = 50;

    // Generates and binds a texture (target GL_TEXTURE_CUBE_MAP_ARB for a
    // DDS cube map, else GL_TEXTURE_2D) with clamp-to-edge wrapping and
    // linear filtering, then uploads a DDS image, or width x height raw
    // texels (bytes b0 b1 b2 b3 as red b1, green b2, blue b3, alpha b0)
    // when size holds them.
    void createTextureFromMem(const void* image, uint32_t size, int32_t width, int32_t height, unsigned int& target,
                              unsigned int& name);
    // The whole file: a DDS image, or raw texels after a 50-byte header.
    // False, with no texture, when the file cannot be opened.
    bool createTextureFromFile(const char* path, int32_t width, int32_t height, unsigned int& target,
                               unsigned int& name);

    // Each piece of text ended by a separator, and the non-empty rest, on a
    // console line of its own ("  %s").
    void putConsoleSeparate(const char* text, char separator);
    // The pieces putConsoleSeparate prints, each as (start, length).
    template <class F>
    static void eachPiece(const char* text, char separator, F&& piece) {
        if (text == nullptr) return;
        const char* start = text;
        for (const char* p = text; *p != '\0'; ++p) {
            if (*p != separator) continue;
            piece(start, static_cast<size_t>(p - start));
            start = p + 1;
        }
        if (*start != '\0') piece(start, std::strlen(start));
    }

    // ARB programs. *program is in and out: a non-zero program is reused
    // when GL knows it; on success it names the program, on failure it is
    // left as it was.
    bool generateShader_LowLevel(uint32_t target, int32_t length, const char* text, uint32_t* program);
    bool createVertexShader_LowLevel(int32_t length, const char* text, uint32_t* program);
    bool createPixelShader_LowLevel(int32_t length, const char* text, uint32_t* program);
    bool generateShaderFromFile_LowLevel(uint32_t target, const char* path, uint32_t* program);
    bool createVertexShaderFromFile_LowLevel(const char* path, uint32_t* program);
    bool createPixelShaderFromFile_LowLevel(const char* path, uint32_t* program);

    // GLSL shader objects, with the same in/out rule; the compiler's log
    // goes to the console.
    bool generateShader_HighLevel(uint32_t target, int32_t length, const char* text, uint32_t* shader);
    bool createVertexShader_HighLevel(int32_t length, const char* text, uint32_t* shader);
    bool createPixelShader_HighLevel(int32_t length, const char* text, uint32_t* shader);
    bool generateShaderFromFile_HighLevel(uint32_t target, const char* path, uint32_t* shader);
    bool createVertexShaderFromFile_HighLevel(const char* path, uint32_t* shader);
    bool createPixelShaderFromFile_HighLevel(const char* path, uint32_t* shader);
    bool linkShader_HighLevel(uint32_t program);
};

// Uploads a DDS image into the texture bound to target. The two sizes are
// not used.
void loadDDStexture(const void* image, uint32_t size, int32_t, int32_t, const unsigned int& target,
                    const unsigned int& name);
// The float images (codes 113 and 116) of loadDDStexture.
void loadDDSTextureFloat(const void* image, uint32_t size, const unsigned int& target, const unsigned int& name,
                         int32_t);

}  // namespace qv

qv::glh_util* sGetGLU();
