// Textures, material binding and model drawing on the engine's own window
// (label gl), with the counting interposer in the program: DDS and raw
// images read back from GL, DDS files that ImageMagick wrote, the GL
// program helpers, the binding of states, textures and display lists (GL's
// state and the calls it was given), the standard constants the model
// drawing stores, and pixels drawn through immediate primitives and shapes.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "src/scene/GL/GlhHelper.h"
#include "src/scene/GL/GlhUtil.h"
#include "src/scene/GL/PolyVertex.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/RenderModel.h"
#include "src/scene/GL/Shader.h"
#include "src/scene/GL/ShaderConstant.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/Light.h"
#include "src/scene/Model.h"
#include "src/scene/Camera.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/serial/DisplayList.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/Shape.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/State.h"
#include "src/serial/Texture.h"
#include "src/serial/TextureImage.h"
#include "tests/src/scene/GlSpy.h"
#include "tests/src/scene/ShaderTestSupport.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/src/system/WindowFixture.h"
#include "tools/writers/SceneFixture.h"
#include "tools/DdsWriter.h"

// Last: GL after gtest (X11 macros).
#include <GL/gl.h>
#include <GL/glext.h>

// The tests drive the engine's draw code inside a 64 x 64 window that the fixture opens, and judge
// it in three ways: by texels, pixels or state read back from GL, by the GL calls the spy logged,
// and by the values left in the shader constant store. The fixture's helpers make textures and
// remember them, so that TearDown can free them while the GL context still exists. Recording is a
// bracket: empty the log with take, switch record on, make the engine call, switch it off, take
// the log. Render state, the light slots, the wrap table and the vertex callback are global, so a
// test that changes them must put them back or set them again before it draws.
extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;
using _sSerial::_sMatrix34;
using _sSerial::_sMatrix44;
using _sSerial::_sVector2d;
using _sSerial::_sVector3d;
using _sSerial::_sVector4d;
using Attr = _sVertexShader::tag_VerrtexAttr;
using shadertest::near;
using shadertest::TempDir;

// Side of the square window. The pixel positions in the tests are worked out for 64: a half is 32
// pixels wide and a cell of the 4 x 4 checker 16.
constexpr int kSize = 64;

// The channels are int rather than bytes so that a difference can go below 0 before abs, and so
// that a wanted alpha can be -1.
struct Rgba {
    int r, g, b, a;
};

// A wanted alpha below 0 is not compared.
::testing::AssertionResult near(Rgba got, Rgba want, int tolerance) {
    // The tolerance is inclusive: with 2, a wanted 255 accepts 253 to 255. Only the wanted alpha
    // can switch the alpha test off; a negative got.a has no such meaning.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance && (want.a < 0 || std::abs(got.a - want.a) <= tolerance))
        return ::testing::AssertionSuccess();
    // The message prints all four wanted channels, so an alpha of -1 in it means that alpha played
    // no part in the failure.
    return ::testing::AssertionFailure() << "(" << got.r << ", " << got.g << ", " << got.b << ", " << got.a
                                         << ") instead of (" << want.r << ", " << want.g << ", " << want.b << ", "
                                         << want.a << ")";
}

// Compares whole strings, so the wanted call must be spelled as the spy writes it, with its
// arguments and closing bracket. Use countPrefix where an argument may vary.
bool contains(const std::vector<std::string>& calls, const std::string& call) {
    for (const std::string& c : calls)
        if (c == call) return true;
    return false;
}

// A prefix may stop anywhere in a call: "glTexParameter" counts both the i and the f form, and
// "glTexParameteri(0x0DE1,0x2802," counts that parameter with whatever value. A call shorter than
// the prefix compares unequal and is not counted.
size_t countPrefix(const std::vector<std::string>& calls, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

// Nothing checks the data against the sizes in the header. A caller that wants a complete file
// must supply the bytes of each level the header names, as the five-level DXT1 case does by adding
// 16 more at the end.
Bytes withData(const ddswriter::Head& h, const Bytes& data) {
    Bytes b = ddswriter::head(h);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A DXT1 block of one colour (RGB 5:6:5), every texel index 0.
Bytes solidBlock(uint16_t colour) { return {uint8_t(colour), uint8_t(colour >> 8), 0, 0, 0, 0, 0, 0}; }

// Holds two separate lists: engine texture objects in textures_ and GL names in names_. They are
// not one to one, since several engine textures may be laid over the same GL name.
class TextureDraw : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        EngineWindowFixture::SetUp();
        // A skip or a failed ASSERT in the base SetUp returns from that function only, so it has
        // to be asked for here; going on would start a window that the base has already given up
        // on. The same holds after startWindow.
        if (IsSkipped() || HasFatalFailure()) return;
        serialtest::startObjectSystem();
        glspy::reset();
        startWindow(kSize, kSize);
        if (HasFatalFailure()) return;
        ASSERT_NE(_sScene::pShaderManager, nullptr);
        // Borrowed from the shader manager, not owned. The manager exists only once the window has
        // started, which is why this comes last.
        store = _sScene::pShaderManager->getShaderConstant();
        ASSERT_NE(store, nullptr);
    }

    // The engine textures and the GL names go before the base TearDown, because deleting a GL
    // texture needs the window's context.
    void TearDown() override {
        for (_sSerial::_sTexture* t : textures_) {
            t->terminate();
            t->unlink();
        }
        // GL ignores the name 0 and names that are not textures here, so an image that gave no
        // name needs no special case.
        for (GLuint name : names_) glDeleteTextures(1, &name);
        // Repeated here although the test that sets a callback also clears it: the callback is
        // global and its data pointer aims at a local of that test.
        _sRender::setSetVertexElementCallBack(nullptr, nullptr);
        glspy::reset();
        EngineWindowFixture::TearDown();
    }

    // A texture made from memory, deleted at the end.
    GLuint fromMemory(const Bytes& image, int32_t w = 0, int32_t h = 0, unsigned int* target = nullptr) {
        // Both start at 0, so the engine call is never handed the target or name of an earlier
        // texture.
        unsigned int t = 0, name = 0;
        // The result is not reported to the caller: a test notices a refused image by asking for
        // the width of level 0, which is then 0. DDS images carry their own size, so w and h stay
        // 0 for them and are given for raw texels.
        sGetGLU()->createTextureFromMem(image.data(), static_cast<uint32_t>(image.size()), w, h, t, name);
        names_.push_back(name);
        if (target != nullptr) *target = t;
        return name;
    }

    // An engine texture over a GL texture, nearest, clamped, no mipmaps.
    _sSerial::_sTexture* texture(GLuint name, GLenum target = GL_TEXTURE_2D) {
        auto* t = pelorin::createObject<_sSerial::_sTexture>();
        // Recorded at once, so the object is also freed when the test later stops at a failed
        // ASSERT.
        textures_.push_back(t);
        t->setTextureName(name, target);
        t->wrapU = t->wrapV = 2;
        t->minFilter = t->magFilter = 0;
        // With 3 the minification filter is a plain one: minFilter 0 gives GL_NEAREST (9728) and 1
        // gives GL_LINEAR (9729). With 0 or 1 here it becomes one of the mipmap filters, as the
        // sampling cases further down show.
        t->mipFilter = 3;
        t->anisoNumber = 1;
        t->uvScale = {1.0f, 1.0f};
        return t;
    }

    // y counts from the bottom, as in GL: pixel(16, 48) lies in the upper left quarter of the
    // window. The text fixture's function of the same name counts from the top.
    static Rgba pixel(int x, int y) {
        uint8_t p[4] = {};
        // The frame is never swapped by the tests, so what they drew is still in the back buffer.
        glReadBuffer(GL_BACK);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }

    // GL writes the whole level whatever w and h say, so they must be the level's true size or out
    // is overrun. For a cube map, target is the map that is bound and face the side that is read;
    // for a 2D texture both are GL_TEXTURE_2D. The texture stays bound afterwards.
    static Bytes level(GLenum target, GLuint name, GLenum face, int lod, int w, int h) {
        glBindTexture(target, name);
        Bytes out(size_t(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(face, lod, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    static GLint levelWidth(GLenum target, GLuint name, GLenum face, int lod) {
        glBindTexture(target, name);
        // Tells two results apart: GL answers 0 for a level that has no image, while -1 remains if
        // the query itself was refused and wrote nothing.
        GLint w = -1;
        glGetTexLevelParameteriv(face, lod, GL_TEXTURE_WIDTH, &w);
        return w;
    }

    static GLint parameter(GLenum target, GLuint name, GLenum p) {
        glBindTexture(target, name);
        // A value of -1 means that GL refused the query, as none of the parameters asked for here
        // has it.
        GLint v = -1;
        glGetTexParameteriv(target, p, &v);
        return v;
    }

    // The scene written to a file and loaded from it into the engine's table.
    static _sSerial::_sSceneDatabase* load(_sSerial::_sSceneDatabase* scene) {
        // Uses up the scene it is given: once its bytes are written the object is unlinked, so the
        // caller must go on with the returned database only. The argument must not be null, which
        // the callers check first.
        const Bytes file = scenefixture::writeScene(scene, "qfo");
        scene->unlink();
        return _sSerial::_sSceneDatabase::createFromMemory(file.data(), static_cast<uint32_t>(file.size()), 0, 0);
    }

    // The fixture scene with the opaque shape white times the checker
    // ("s_T", sampled nearest) and the translucent one green at 128 of 255,
    // both without culling or depth test.
    static _sSerial::_sSceneDatabase* loadPainted() {
        _sSerial::_sSceneDatabase* scene = scenefixture::buildScene();
        if (scene == nullptr) return nullptr;
        _sSerial::_sState* opaque = scene->getState(0);
        _sSerial::_sState* glass = scene->getState(1);
        opaque->shaderDesc = 0x10002;
        opaque->emission.argb = 0xFFFFFFFFu;
        opaque->opacity = 255;
        glass->emission.argb = 0xFF00FF00u;
        // Weighs the green at 128 / 255, about 0.502, so both the green and what lies beneath stay
        // visible in the result.
        glass->opacity = 128;
        // Without a depth test the order of drawing alone decides what is on top, which is just
        // what the pixel tests want to observe.
        opaque->depthTest = glass->depthTest = 0;
        opaque->cullMode = glass->cullMode = 2;
        _sSerial::_sSceneDatabase* db = load(scene);
        if (db == nullptr) return nullptr;
        // Set on the loaded texture, not on the scene before writing. Nearest sampling keeps the
        // two checker colours unmixed, so a pixel can be compared with one or the other.
        _sSerial::_sTexture* checker = db->getTexture(0);
        checker->magFilter = checker->minFilter = 0;
        return db;
    }

    // The whole window in clip space, nothing transformed.
    static void identityMatrices() {
        // With unit matrices a vertex at -1 or 1 lands on the edge of the window. The UV calls
        // give sets 0 and 1 a scale of 1 and an offset of 0, so coordinates an earlier draw scaled
        // or moved come through unchanged.
        _sRenderModel::setMatrix(_sMatrix34::unit, _sMatrix34::unit, _sMatrix44::unit);
        _sRenderModel::setUVAnim({1.0f, 1.0f}, {0.0f, 0.0f}, 0);
        _sRenderModel::setUVAnim({1.0f, 1.0f}, {0.0f, 0.0f}, 1);
    }

    static void clear() {
        // The states are set on every clear because drawing a translucent material leaves blending
        // on, and the next draw would then mix with the cleared colour.
        _sRender::setCullMode(2);
        _sRender::setEnableDepthTest(false);
        _sRender::setEnableAlphaBlend(false);
        _sRender::clear(true, true, false, _sSerial::_sColor8{0xFF000000u}, 1.0f, 0);
    }

    // Valid from the end of a successful SetUp; it stays null when the window could not be
    // started.
    _sShaderConstant* store = nullptr;
    std::vector<_sSerial::_sTexture*> textures_;
    std::vector<GLuint> names_;
};

// ---- images --------------------------------------------------------------------------------

TEST_F(TextureDraw, UploadedLevelsFacesAndRawTexelsReadBack) {
    // A8R8G8B8 with two levels: the bytes B, G, R, A of each texel.
    ddswriter::Head argb;
    argb.width = 2;
    argb.height = 2;
    argb.mipFlag = true;
    argb.mipCount = 2;
    // The first 16 bytes are the four texels of level 0, the last 4 the single texel of level 1. B
    // 30, G 20, R 10, A 40 must therefore read back as 10, 20, 30, 40.
    const Bytes texels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 30, 20, 10, 40};
    const GLuint two = fromMemory(withData(argb, texels));
    EXPECT_EQ(level(GL_TEXTURE_2D, two, GL_TEXTURE_2D, 0, 2, 2),
              (Bytes{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}));
    EXPECT_EQ(level(GL_TEXTURE_2D, two, GL_TEXTURE_2D, 1, 1, 1), (Bytes{10, 20, 30, 40}));
    // The last level's index, not the number of levels. GL's default is 1000, with which a texture
    // of two levels that is larger than its chain covers would count as incomplete under a mipmap
    // filter.
    EXPECT_EQ(parameter(GL_TEXTURE_2D, two, GL_TEXTURE_MAX_LEVEL), 1);
    // GL's own defaults are GL_REPEAT and a mipmap filter, so this value and the next can only
    // come from the upload.
    EXPECT_EQ(parameter(GL_TEXTURE_2D, two, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(parameter(GL_TEXTURE_2D, two, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    // 16 x 16 DXT1 with five levels: 16, 8 and 4 are uploaded, byte for byte.
    Bytes blocks;
    // A block covers 4 x 4 texels: level 16 x 16 has 16 blocks, 8 x 8 has 4 and 4 x 4 has 1.
    for (int i = 0; i < 16 + 4 + 1; ++i) {
        // Gives each of the 21 blocks its own colour, so a block in the wrong place shows up:
        // block 1 is 0x1001 and block 17, with the same high digit, is 0x1011.
        const Bytes b = solidBlock(static_cast<uint16_t>(0x1000 * (i % 16) + i));
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    ddswriter::Head dxt1;
    dxt1.width = dxt1.height = 16;
    dxt1.pixelFlags = 4;
    dxt1.code = ddswriter::fourCC("DXT1");
    dxt1.bitCount = 0;
    dxt1.mipFlag = true;
    dxt1.mipCount = 5;
    Bytes dxtImage = withData(dxt1, blocks);
    dxtImage.resize(dxtImage.size() + 16, 0);  // levels 3 and 4 are there but not uploaded
    const GLuint compressed = fromMemory(dxtImage);
    // Three levels are uploaded, so the last index is 2 although the header names five.
    EXPECT_EQ(parameter(GL_TEXTURE_2D, compressed, GL_TEXTURE_MAX_LEVEL), 2);
    // Byte offsets of the levels in blocks, at 8 bytes a block: 16 blocks fill 0 to 127, the next
    // 4 fill 128 to 159, and the last starts at 160.
    const size_t starts[3] = {0, 128, 160};
    const size_t sizes[3] = {128, 32, 8};
    for (int lod = 0; lod < 3; ++lod) {
        SCOPED_TRACE(lod);
        glBindTexture(GL_TEXTURE_2D, compressed);
        GLint size = 0, format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, lod, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, lod, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(format, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
        ASSERT_EQ(static_cast<size_t>(size), sizes[lod]);
        Bytes back(sizes[lod]);
        // Reads the stored blocks without decoding them, so the comparison proves that the upload
        // neither recompressed nor reordered them.
        glGetCompressedTexImage(GL_TEXTURE_2D, lod, back.data());
        EXPECT_EQ(back, Bytes(blocks.begin() + long(starts[lod]), blocks.begin() + long(starts[lod] + sizes[lod])));
    }
    EXPECT_EQ(levelWidth(GL_TEXTURE_2D, compressed, GL_TEXTURE_2D, 3), 0);

    // A cube map: six faces in order.
    unsigned int target = 0;
    const Bytes cube = scenefixture::makeDds(2, 2, true);
    Bytes faces = cube;
    // Overwrites the texels behind the 128-byte header with their own offsets. A face takes 2 x 2
    // x 4 = 16 bytes, so face 5 starts at 208, and a swapped face or channel gives different
    // numbers.
    for (size_t i = 128; i < faces.size(); ++i) faces[i] = static_cast<uint8_t>(i);
    const GLuint cubeName = fromMemory(faces, 0, 0, &target);
    EXPECT_EQ(target, static_cast<unsigned int>(GL_TEXTURE_CUBE_MAP));
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        const uint8_t* f = faces.data() + 128 + face * 16;
        Bytes want;
        // Turns the file's B, G, R, A into the R, G, B, A that GL returns: the first texel of face
        // 0, bytes 128 to 131, is wanted as 130, 129, 128, 131.
        for (int t = 0; t < 4; ++t) want.insert(want.end(), {f[t * 4 + 2], f[t * 4 + 1], f[t * 4], f[t * 4 + 3]});
        EXPECT_EQ(level(GL_TEXTURE_CUBE_MAP, cubeName, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 2, 2), want);
    }

    // Raw: b0 b1 b2 b3 become red b1, green b2, blue b3, alpha b0.
    const Bytes raw = {10, 20, 30, 40, 50, 60, 70, 80};
    const GLuint rawName = fromMemory(raw, 2, 1, &target);
    EXPECT_EQ(target, static_cast<unsigned int>(GL_TEXTURE_2D));
    EXPECT_EQ(level(GL_TEXTURE_2D, rawName, GL_TEXTURE_2D, 0, 2, 1), (Bytes{20, 30, 40, 10, 60, 70, 80, 50}));
    // Sizes the bytes do not hold, or that are out of range, upload nothing.
    for (auto [w, h] : {std::pair{3, 1}, {0, 1}, {-2, 1}, {1, 40000}}) {
        // The 3 x 1 case needs 12 bytes where raw has 8.
        SCOPED_TRACE(w);
        EXPECT_EQ(levelWidth(GL_TEXTURE_2D, fromMemory(raw, w, h), GL_TEXTURE_2D, 0), 0);
    }

    // Half floats: GL converts to the float or byte format it has.
    ddswriter::Head half;
    half.width = half.height = 1;
    half.pixelFlags = 4;
    half.code = 113;
    // Little-endian halves: 0x3C00 is 1.0, 0x3800 is 0.5 and 0 is 0. Read back as bytes, 0.5 x 255
    // = 127.5 rounds to 128.
    const GLuint halfName = fromMemory(withData(half, {0x00, 0x3C, 0x00, 0x38, 0x00, 0x00, 0x00, 0x3C}));
    EXPECT_EQ(level(GL_TEXTURE_2D, halfName, GL_TEXTURE_2D, 0, 1, 1), (Bytes{255, 128, 0, 255}));

    // Refused images leave the texture without an image.
    ddswriter::Head dxt2 = dxt1;
    dxt2.code = ddswriter::fourCC("DXT2");
    // The first image differs from the accepted one in its code and lacks the bytes of the last
    // two levels. The second is cut at 200 bytes, which leaves 72 behind the header where level 0
    // alone needs 128.
    for (const Bytes& refused : {withData(dxt2, blocks), Bytes(dxtImage.begin(), dxtImage.begin() + 200)}) {
        EXPECT_EQ(levelWidth(GL_TEXTURE_2D, fromMemory(refused), GL_TEXTURE_2D, 0), 0);
    }
}

TEST_F(TextureDraw, TextureFilesAreReadWholeAndAMissingFileGivesNothing) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string rawPath = dir.path() + "/raw.bin";
    {
        // The inner block closes the stream, so the bytes are on disk before the engine opens the
        // file.
        std::ofstream out(rawPath, std::ios::binary);
        // Fifty bytes that must not reach the texture. If the texel were read from the start of
        // the file, each channel would be the code of 'h', 104, instead of the values wanted
        // below.
        const std::string header(50, 'h');
        out << header;
        const char texels[] = {1, 2, 3, 4};
        out.write(texels, 4);
    }
    unsigned int target = 0, name = 0;
    ASSERT_TRUE(sGetGLU()->createTextureFromFile(rawPath.c_str(), 1, 1, target, name));
    names_.push_back(name);
    EXPECT_EQ(level(GL_TEXTURE_2D, name, GL_TEXTURE_2D, 0, 1, 1), (Bytes{2, 3, 4, 1}));

    const std::string ddsPath = dir.path() + "/image.dds";
    const Bytes dds = scenefixture::makeDds(2, 2);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(ddsPath, std::ios::binary).write(reinterpret_cast<const char*>(dds.data()), long(dds.size()));
    ASSERT_TRUE(sGetGLU()->createTextureFromFile(ddsPath.c_str(), 0, 0, target, name));
    names_.push_back(name);
    EXPECT_EQ(levelWidth(GL_TEXTURE_2D, name, GL_TEXTURE_2D, 0), 2);

    // A marker that no call here returned: if it is still there after the failure, the output was
    // not touched. It is not put in names_, so TearDown does not try to delete it.
    name = 77;
    EXPECT_FALSE(sGetGLU()->createTextureFromFile((dir.path() + "/none.dds").c_str(), 0, 0, target, name));
    EXPECT_EQ(name, 77u);
}

// An independent encoder: ImageMagick's DDS files decode within the
// format's error of the picture they were made from.
TEST_F(TextureDraw, DdsFilesFromImageMagickDecodeNearTheirSource) {
    const char* convert = "/usr/bin/convert";
    // An ASSERT, not a skip: a machine without the tool fails the test instead of passing it
    // unseen.
    ASSERT_EQ(access(convert, X_OK), 0) << "ImageMagick (scripts/lib.sh PACKAGES) is not installed";
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // 16 x 16 RGBA in 4 x 4 blocks of one colour each (what block
    // compression keeps best), alpha in steps.
    constexpr int kSide = 16;
    std::vector<Rgba> source;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Block column and row, 0 to 3. Texel (9, 5) is in column 2, row 1, and so gets red
            // 160, green 80, blue 175 and alpha 195.
            const int bx = x / 4, by = y / 4;
            source.push_back({bx * 80, by * 80, 255 - bx * 40, 255 - by * 60});
        }
    const std::string pam = dir.path() + "/source.pam";
    {
        std::ofstream out(pam, std::ios::binary);
        out << "P7\nWIDTH 16\nHEIGHT 16\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        for (const Rgba& p : source) out << char(p.r) << char(p.g) << char(p.b) << char(p.a);
    }
    struct Case {
        const char* compression;
        int tolerance;  // per channel, of 255
        // False for dxt1: that format has at most one bit of alpha and cannot hold a step such as
        // 195, so only three channels are compared.
        bool alpha;
    } cases[] = {{"dxt1", 10, false}, {"dxt5", 10, true}, {"none", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compression);
        const std::string out = dir.path() + "/" + c.compression + ".dds";
        const std::string define = std::string("dds:compression=") + c.compression;
        // The strings are owned by out, define and pam, which outlive the child's start. The list
        // must end in a null pointer, and as no shell is involved the paths need no quoting.
        const char* argv[] = {convert, pam.c_str(), "-define", define.c_str(), out.c_str(), nullptr};
        pid_t pid = 0;
        // posix_spawn returns the error number itself, so 0 is success and errno says nothing.
        ASSERT_EQ(posix_spawn(&pid, convert, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        int status = 0;
        // Waiting for the child ensures that the file is complete before it is read; the next line
        // also rules out an end by signal, for which WEXITSTATUS has no meaning.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ifstream in(out, std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Planned separately before the upload, so a file the reader refuses fails here with the
        // plan's message rather than later with wrong texels.
        qv::dds::Plan plan;
        qv::dds::plan(file.data(), file.size(), true, plan);
        ASSERT_NE(plan.path, qv::dds::Plan::kREFUSED) << (plan.message != nullptr ? plan.message : "");
        const GLuint name = fromMemory(file);
        const Bytes back = level(GL_TEXTURE_2D, name, GL_TEXTURE_2D, 0, kSide, kSide);
        // Keeps the largest difference over all texels and compared channels, so a single bad
        // texel fails the case; an average would hide it.
        int worst = 0;
        for (size_t i = 0; i < source.size(); ++i) {
            const Rgba& s = source[i];
            const int want[4] = {s.r, s.g, s.b, c.alpha ? s.a : 255};
            for (int k = 0; k < (c.alpha ? 4 : 3); ++k) worst = std::max(worst, std::abs(back[i * 4 + k] - want[k]));
        }
        EXPECT_LE(worst, c.tolerance);
    }
}

// ---- program helpers ---------------------------------------------------------------------------

TEST_F(TextureDraw, ProgramHelpersReuseOrMakeTheirObjectsAndLeaveTheIdOnFailure) {
    qv::glh_util& glu = *sGetGLU();
    const char* good = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
    const char* bad = "!!ARBvp1.0\nMOV result.position, nonsense;\nEND\n";
    const int32_t goodLength = static_cast<int32_t>(std::strlen(good));
    uint32_t program = 0;
    // An id of 0 asks for a new program; a live id, as in the next call, is filled again in place.
    ASSERT_TRUE(glu.createVertexShader_LowLevel(goodLength, good, &program));
    ASSERT_NE(program, 0u);
    EXPECT_TRUE(glIsProgramARB(program));
    const uint32_t first = program;
    EXPECT_TRUE(glu.createVertexShader_LowLevel(goodLength, good, &program));
    EXPECT_EQ(program, first);  // reused
    // The text names an attribute the assembler does not know. The failure must leave the caller's
    // id as it was, so the caller still has an object to delete.
    EXPECT_FALSE(glu.createVertexShader_LowLevel(static_cast<int32_t>(std::strlen(bad)), bad, &program));
    EXPECT_EQ(program, first);
    // GL_VERTEX_SHADER_ARB is the kind used for GLSL objects, not a target for assembly programs,
    // so it is refused. The opposite mix-up is tried on the high-level call further down.
    EXPECT_FALSE(glu.generateShader_LowLevel(GL_VERTEX_SHADER_ARB, goodLength, good, &program));
    EXPECT_FALSE(glu.generateShader_LowLevel(GL_VERTEX_PROGRAM_ARB, goodLength, nullptr, &program));
    uint32_t fresh = 0;
    EXPECT_FALSE(glu.createPixelShader_LowLevel(goodLength, good, &fresh));  // a vertex text
    EXPECT_EQ(fresh, 0u);
    GLuint id = first;
    glDeleteProgramsARB(1, &id);

    const char* vertex = "void main() { gl_Position = gl_Vertex; }";
    const char* fragment = "void main() { gl_FragColor = vec4(1.0); }";
    uint32_t vs = 0, fs = 0;
    ASSERT_TRUE(glu.createVertexShader_HighLevel(static_cast<int32_t>(std::strlen(vertex)), vertex, &vs));
    ASSERT_TRUE(glu.createPixelShader_HighLevel(static_cast<int32_t>(std::strlen(fragment)), fragment, &fs));
    const uint32_t keptVs = vs;
    EXPECT_TRUE(glu.createVertexShader_HighLevel(static_cast<int32_t>(std::strlen(vertex)), vertex, &vs));
    EXPECT_EQ(vs, keptVs);
    uint32_t wrongKind = fs;  // a fragment object is not reused for a vertex shader
    EXPECT_TRUE(glu.createVertexShader_HighLevel(static_cast<int32_t>(std::strlen(vertex)), vertex, &wrongKind));
    EXPECT_NE(wrongKind, fs);
    // A shader object is alive but cannot be linked; only a program object can.
    EXPECT_FALSE(glu.linkShader_HighLevel(vs));  // not a program object
    const GLhandleARB linked = glCreateProgramObjectARB();
    glAttachObjectARB(linked, vs);
    glAttachObjectARB(linked, fs);
    // Succeeds only because both shaders were compiled and attached beforehand; the helper is
    // given nothing but the program.
    EXPECT_TRUE(glu.linkShader_HighLevel(linked));
    // A failed compile keeps the caller's id (the object it reused now holds
    // the failed source); one it made itself is deleted.
    const char* broken = "void main() { gl_Position = ; }";
    EXPECT_FALSE(glu.createVertexShader_HighLevel(static_cast<int32_t>(std::strlen(broken)), broken, &vs));
    EXPECT_EQ(vs, keptVs);
    uint32_t none = 0;
    EXPECT_FALSE(glu.createVertexShader_HighLevel(static_cast<int32_t>(std::strlen(broken)), broken, &none));
    EXPECT_EQ(none, 0u);
    EXPECT_FALSE(glu.generateShader_HighLevel(GL_VERTEX_PROGRAM_ARB, 1, vertex, &vs));
    // A program that no longer links.
    EXPECT_FALSE(glu.linkShader_HighLevel(linked));
    // The program goes first, which releases its shaders. A shader deleted while still attached
    // would only be marked and live on until the program went.
    for (GLhandleARB o : {static_cast<GLhandleARB>(linked), static_cast<GLhandleARB>(vs), static_cast<GLhandleARB>(fs),
                          static_cast<GLhandleARB>(wrongKind)})
        glDeleteObjectARB(o);

    // A marker again: two failed reads must both leave the 5 in place.
    uint32_t fromFile = 5;
    EXPECT_FALSE(glu.createVertexShaderFromFile_LowLevel("/nonexistent/courtside.vp", &fromFile));
    EXPECT_FALSE(glu.createVertexShaderFromFile_HighLevel("/nonexistent/courtside.vert", &fromFile));
    EXPECT_EQ(fromFile, 5u);
}

// ---- binding ------------------------------------------------------------------------------------

TEST_F(TextureDraw, StatesTexturesAndAttributesReachGlAsTheTablesSay) {
    const Bytes dds = scenefixture::makeDds(4, 4);
    const GLuint image = fromMemory(dds);

    // A state with 2 textures: units 0 and 1 on, 2 to 15 off.
    auto* state = pelorin::createObject<_sSerial::_sState>();
    // Two engine textures over one GL image, so units 0 and 1 are both expected to have the same
    // name bound.
    _sSerial::_sTexture* a = texture(image);
    _sSerial::_sTexture* b = texture(image);
    state->texture.setArraySize(2);
    state->texture.setByIndex(0, a);
    state->texture.setByIndex(1, b);
    // Every unit is switched on first. Otherwise units 2 to 15 would be off from the start, and
    // the test could not tell whether executeTexture had switched them off.
    for (GLenum unit = 0; unit < 16; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glEnable(GL_TEXTURE_2D);
    }
    _sRender::executeTexture(state);
    for (GLenum unit = 0; unit < 16; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), unit < 2 ? GL_TRUE : GL_FALSE) << unit;
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        if (unit < 2) {
            EXPECT_EQ(static_cast<GLuint>(bound), image) << unit;
        }
    }
    // Empties the list before the state goes. The textures belong to the fixture, which still
    // terminates them in TearDown.
    state->texture.setArraySize(0);
    state->unlink();

    // Attribute offsets: position 0, normal 12, colour 24, texture
    // coordinate 28 for 0x2B at stride 36; a lone 0x200 binds nothing and
    // moves nothing; an input the program lacks still moves the offset.
    Attr record;
    // An index of -1 marks an input the program does not have; the five inputs set below are the
    // only ones that may be bound.
    for (auto& e : record.element) e = {0, -1};
    record.element[Attr::POSITION].index = 0;
    record.element[Attr::NORMAL].index = 2;
    record.element[Attr::COLOR].index = 3;
    record.element[Attr::TEXCOORD0].index = 8;
    record.element[Attr::WEIGHT0].index = 1;
    // The logged arguments are index, size, type, normalised, stride and offset; 0x1406 is
    // GL_FLOAT and 0x1401 GL_UNSIGNED_BYTE. In 0x25 the bit 0x4 belongs to an input without an
    // index, yet it takes 16 bytes, so the coordinate moves from 12 to 28. In 0x621 the weights
    // follow position and coordinate: 12 + 8 = 20.
    struct AttrCase {
        uint32_t descriptor;
        std::vector<std::string> pointers;
    } attrCases[] = {
        {0x2B,
         {"glVertexAttribPointerARB(0,3,0x1406,0,36,0)", "glVertexAttribPointerARB(2,3,0x1406,0,36,12)",
          "glVertexAttribPointerARB(3,4,0x1401,1,36,24)", "glVertexAttribPointerARB(8,2,0x1406,0,36,28)"}},
        {0x221, {"glVertexAttribPointerARB(0,3,0x1406,0,36,0)", "glVertexAttribPointerARB(8,2,0x1406,0,36,12)"}},
        {0x621,
         {"glVertexAttribPointerARB(0,3,0x1406,0,36,0)", "glVertexAttribPointerARB(8,2,0x1406,0,36,12)",
          "glVertexAttribPointerARB(1,4,0x1401,1,36,20)"}},
        {0x25, {"glVertexAttribPointerARB(0,3,0x1406,0,36,0)", "glVertexAttribPointerARB(8,2,0x1406,0,36,28)"}},
    };
    for (const AttrCase& c : attrCases) {
        SCOPED_TRACE(c.descriptor);
        glspy::take();
        glspy::record(true);
        // A null base makes the pointer argument in the log equal to the bare offset.
        _sRender::setVertexAttr(&record, c.descriptor, 36, nullptr);
        _sRender::unsetVertexAttr();
        glspy::record(false);
        std::vector<std::string> pointers, disabled;
        for (const std::string& call : glspy::take()) {
            if (call.rfind("glVertexAttribPointerARB", 0) == 0) pointers.push_back(call);
            if (call.rfind("glDisableVertexAttribArrayARB", 0) == 0) disabled.push_back(call);
        }
        EXPECT_EQ(pointers, c.pointers);
        // Each array that was enabled must be disabled again, or a later draw would read through a
        // stale pointer.
        EXPECT_EQ(disabled.size(), c.pointers.size());
    }

    // One texture's sampling, recorded once; the table of cases.
    struct TexCase {
        const char* what;
        // wrapU sets GL_TEXTURE_WRAP_S (0x2802) and wrapV GL_TEXTURE_WRAP_T (0x2803): code 2 gives
        // GL_CLAMP (10496) and code 0 GL_REPEAT (10497).
        uint8_t wrapU, wrapV, minFilter, mipFilter, aniso, maxMip;
        bool image;
        // These are whole calls, looked up with contains. The entries of absent are prefixes that
        // end before the value, so one entry rules the parameter out for every value.
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } texCases[] = {
        {"wrap 1 under the normal table: no wrap at all", 1, 0, 1, 3, 1, 0, false, {"glTexParameteri(0x0DE1,0x2801,9729)"},
         {"glTexParameteri(0x0DE1,0x2802,", "glTexParameteri(0x0DE1,0x2803,", "glTexParameterf(0x0DE1,0x8501,",
          "glTexParameteri(0x0DE1,0x813B,"}},
        {"clamp both ways", 2, 0, 0, 3, 1, 0, false,
         {"glTexParameteri(0x0DE1,0x2802,10496)", "glTexParameteri(0x0DE1,0x2803,10497)",
          "glTexParameteri(0x0DE1,0x2801,9728)"},
         {}},
        {"mipmapped, level 0: MAX_LOD 12", 0, 0, 1, 1, 1, 0, true,
         {"glTexParameteri(0x0DE1,0x2801,9987)", "glTexParameterf(0x0DE1,0x8501,0.25)",
          "glTexParameteri(0x0DE1,0x813B,12)"},
         {}},
        {"mipmapped, level 9: MAX_LOD 8", 0, 0, 0, 0, 1, 9, true,
         {"glTexParameteri(0x0DE1,0x2801,9984)", "glTexParameteri(0x0DE1,0x813B,8)"}, {}},
        {"mipmapped without an image: no MAX_LOD", 0, 0, 0, 0, 1, 9, false, {"glTexParameteri(0x0DE1,0x2801,9984)"},
         {"glTexParameteri(0x0DE1,0x813B,"}},
        {"anisotropy 16 with a maximum of 8", 0, 0, 1, 3, 16, 0, false, {"glTexParameteri(0x0DE1,0x84FE,8)"}, {}},
        {"anisotropy 0 is 1", 0, 0, 1, 3, 0, 0, false, {"glTexParameteri(0x0DE1,0x84FE,1)"}, {}},
        {"codes beyond the tables set nothing", 9, 0, 7, 2, 1, 0, false, {},
         {"glTexParameteri(0x0DE1,0x2802,", "glTexParameteri(0x0DE1,0x2801,"}},
    };
    // The three globals are saved here and put back after the loop. Only EXPECTs may stand in
    // between: a failing ASSERT would return and leave the changed values to the tests that
    // follow.
    const uint8_t anisotropic = qv::g_glh_helper.texture_filter_anisotropic;
    const int32_t maxAniso = qv::g_glh_helper.max_anisotropy;
    const uint32_t* wrap = _sRender::wrap_table;
    qv::g_glh_helper.texture_filter_anisotropic = 1;
    // A fixed maximum makes the result independent of the driver: a request for 16 must come out
    // as 8, and one for 0 as 1.
    qv::g_glh_helper.max_anisotropy = 8;
    _sRender::wrap_table = _sRender::wrap_tableNormal;
    auto* mipImage = pelorin::createObject<_sSerial::_sTextureImage>();
    for (const TexCase& c : texCases) {
        SCOPED_TRACE(c.what);
        // A new texture for each case, because the first load compiles the sampling into a display
        // list. A texture used again would replay the previous case's settings.
        _sSerial::_sTexture* t = texture(image);
        t->wrapU = c.wrapU;
        t->wrapV = c.wrapV;
        t->minFilter = c.minFilter;
        t->magFilter = 1;
        t->mipFilter = c.mipFilter;
        t->anisoNumber = c.aniso;
        t->lodBias = 0.25f;
        mipImage->setMaxMipmapLevel(c.maxMip);
        t->textureImage = c.image ? mipImage : nullptr;
        t->uvScale = {2.0f, 3.0f};
        t->uvOffset = {0.5f, 0.25f};
        t->uvSetIndex = 1;
        glspy::take();
        glspy::record(true);
        _sRender::loadTexture(3, t);
        glspy::record(false);
        const std::vector<std::string> calls = glspy::take();
        // 0x1301 is GL_COMPILE_AND_EXECUTE: the first load builds the list and applies it at the
        // same time, so no second call is needed for this draw.
        EXPECT_TRUE(contains(calls, "glNewList(0x1301)"));
        EXPECT_TRUE(contains(calls, "glBindTexture(0x0DE1," + std::to_string(image) + ")") ||
                    countPrefix(calls, "glBindTexture(0x0DE1") == 1);
        EXPECT_TRUE(contains(calls, "glEnable(0x0DE1)"));
        for (const std::string& p : c.present) EXPECT_TRUE(contains(calls, p)) << p;
        for (const std::string& p : c.absent) EXPECT_EQ(countPrefix(calls, p), 0u) << p;
        // A nonzero list name is what makes the next load replay instead of compiling.
        EXPECT_NE(t->getStateListName(), 0u);
        // Scale and offset go to the entry of the unit, here 3, with z and w filled with 0.
        EXPECT_TRUE(near(store->textureUVScale[3], {2.0f, 3.0f, 0.0f, 0.0f}));
        EXPECT_TRUE(near(store->textureUVOffset[3], {0.5f, 0.25f, 0.0f, 0.0f}));
        EXPECT_EQ(store->uvSetIndex[3], 1);
        // Later binds replay the list; the store is written every time.
        t->uvSetIndex = 0;
        // The set index was changed after the list was built. A display list records GL calls
        // only, so the store has to be written by the load itself, and this shows that it is.
        glspy::record(true);
        _sRender::loadTexture(3, t);
        glspy::record(false);
        const std::vector<std::string> again = glspy::take();
        EXPECT_EQ(countPrefix(again, "glCallList"), 1u);
        EXPECT_EQ(countPrefix(again, "glNewList"), 0u);
        EXPECT_EQ(countPrefix(again, "glTexParameter"), 0u);
        EXPECT_EQ(store->uvSetIndex[3], 0);
        // All cases share one image object while the textures live until TearDown, so each texture
        // must let go of it before it is unlinked after the loop.
        t->textureImage = nullptr;
    }
    mipImage->unlink();
    qv::g_glh_helper.texture_filter_anisotropic = anisotropic;
    qv::g_glh_helper.max_anisotropy = maxAniso;
    _sRender::wrap_table = wrap;
    // Units past the store's 16 are refused.
    glspy::record(true);
    _sRender::loadTexture(16, texture(image));
    glspy::record(false);
    EXPECT_TRUE(glspy::take().empty());
    // The loads left another unit active; helpers that bind without choosing a unit expect unit 0.
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(TextureDraw, MaterialStateFollowsTheModelAndItsSortGroup) {
    auto* state = pelorin::createObject<_sSerial::_sState>();
    state->cullMode = 1;
    state->depthTest = 0;
    state->blendMode = 0;
    state->blendSrc = 1;
    state->blendDst = 0;
    state->fillType = 1;
    state->alphaRef = 100;
    state->depthBias = 0;
    state->depthBiasRate = 1.0f;
    state->depthBiasSlope = 0.0f;
    _sModel model;
    // Sort group 2 gives a bias of 256 although the material's own is 0. In GL's units that
    // becomes -2 x 256 = -512, which pulls the surface toward the viewer.
    model.setSortGroup(2);
    _sRender::loadState(state, &model);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    GLfloat units = 0.0f;
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_EQ(units, -512.0f);
    int32_t bias = 0;
    _sRender::getDepthBias(&bias);
    EXPECT_EQ(bias, 256);
    // The material's own bias is scaled by its rate and truncated.
    state->depthBias = -3;
    state->depthBiasRate = 1.5f;
    // Group 0 adds nothing, so the result is the material's alone: -3 x 1.5 = -4.5, cut toward
    // zero to -4. Rounding down would give -5.
    model.setSortGroup(0);
    _sRender::loadState(state, &model);
    _sRender::getDepthBias(&bias);
    EXPECT_EQ(bias, -4);
    // A rate no integer holds stops at the integer's end.
    state->depthBiasRate = 1e30f;
    _sRender::loadState(state, &model);
    _sRender::getDepthBias(&bias);
    // -3 x 1e30 lies far below the range of int32_t, where a plain conversion would be undefined.
    EXPECT_EQ(bias, INT32_MIN);

    // Translucent: blending on, the test off with the reference kept.
    state->fillType = 2;
    _sRender::loadState(state, &model);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    // Forced alpha and a forced blend mode.
    state->fillType = 1;
    model.enableForcedAlpha(true);
    model.enableForcedBlendMode(true);
    // The material asks for factors 1 and 0, the model for 1 and 1. The destination is the one
    // that differs, so GL_ONE there comes from the model.
    model.setBlendFactorSrc(1);
    model.setBlendFactorDst(1);
    _sRender::loadState(state, &model);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));  // left as the translucent load left it
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE);
    state->unlink();
}

TEST_F(TextureDraw, DisplayListsDrawTheirRunsOverTheGeometrysRange) {
    _sSerial::_sSceneDatabase* scene = scenefixture::buildScene();
    ASSERT_NE(scene, nullptr);
    _sSerial::_sSceneDatabase* db = load(scene);
    ASSERT_NE(db, nullptr);
    _sSerial::_sDisplayList* list = db->getDisplayList(0);
    _sSerial::_sPrimitiveList* run = list->primitiveList.data[0];
    run->vertexNumber = 50;  // a hint GL is not given
    run->indexStart = 0;
    // Loaded before recording starts, so its calls stay out of the log. The attribute calls
    // checked below, indices 0 and 8, depend on the shader that is current.
    _sRender::loadShader(0x10002u, 0);

    glspy::take();
    glspy::record(true);
    _sRender::loadDisplayList(list);
    glspy::record(false);
    std::vector<std::string> calls = glspy::take();
    // Triangles (0x0004) over vertices 0 to 3, with 6 indices of type unsigned short (0x1403) from
    // offset 0. The end of the range is the geometry's last vertex; the run's figure of 50 does
    // not appear.
    EXPECT_TRUE(contains(calls, "glDrawRangeElements(0x0004,0,3,6,0x1403,0)"));
    EXPECT_TRUE(contains(calls, "glEnableVertexAttribArrayARB(0)"));
    EXPECT_TRUE(contains(calls, "glEnableVertexAttribArrayARB(8)"));
    EXPECT_TRUE(contains(calls, "glDisableVertexAttribArrayARB(8)"));

    // A run past the index buffer is not drawn.
    run->indexStart = 2;
    // Start 2 plus 6 indices would read up to index 8, beyond the buffer, so the whole run is
    // dropped rather than shortened.
    glspy::record(true);
    _sRender::loadDisplayList(list);
    glspy::record(false);
    EXPECT_EQ(countPrefix(glspy::take(), "glDrawRangeElements"), 0u);
    run->indexStart = 0;

    // A callback replaces the attribute setup.
    static int callbacks = 0;
    // Static, like the counter, because a lambda that is to become a plain function pointer cannot
    // capture locals.
    static void* seen = nullptr;
    int data = 0;
    _sRender::setSetVertexElementCallBack(
        [](void* d) {
            ++callbacks;
            seen = d;
        },
        &data);
    glspy::record(true);
    _sRender::loadDisplayList(list);
    glspy::record(false);
    calls = glspy::take();
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(seen, &data);
    // With a callback the engine enables no array of its own but still draws: the callback is
    // responsible for the vertex setup.
    EXPECT_EQ(countPrefix(calls, "glEnableVertexAttribArrayARB"), 0u);
    EXPECT_EQ(countPrefix(calls, "glDrawRangeElements"), 1u);
    // Cleared before data goes out of scope and before the next draw, which expects the engine's
    // own setup.
    _sRender::setSetVertexElementCallBack(nullptr, nullptr);

    // Records shorter than their components are not drawn from.
    list->geometry->strideSize = 16;
    glspy::record(true);
    _sRender::loadDisplayList(list);
    glspy::record(false);
    EXPECT_EQ(countPrefix(glspy::take(), "glDrawRangeElements"), 0u);
    // Puts the stride the geometry was loaded with back before the scene is taken down.
    list->geometry->strideSize = 32;
    db->kill();
}

// ---- immediate primitives ------------------------------------------------------------------------

TEST_F(TextureDraw, DxtAndArgbTexturesDrawThroughImmediatePrimitives) {
    // 8 x 8 DXT1: four blocks of red, green, blue and white.
    ddswriter::Head dxt1;
    dxt1.width = dxt1.height = 8;
    dxt1.pixelFlags = 4;
    dxt1.code = ddswriter::fourCC("DXT1");
    dxt1.bitCount = 0;
    Bytes blocks;
    // The blocks are stored row by row: red and green form the upper half of the image, blue and
    // white the lower. In 5:6:5, 0xF800 is the five red bits alone.
    for (uint16_t c : {uint16_t(0xF800), uint16_t(0x07E0), uint16_t(0x001F), uint16_t(0xFFFF)}) {
        const Bytes b = solidBlock(c);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    _sSerial::_sTexture* dxt = texture(fromMemory(withData(dxt1, blocks)));
    // 2 x 2 A8R8G8B8 of the same colours, rows from the top.
    _sSerial::_sTexture* argb =
        texture(fromMemory(ddswriter::write(2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu})));

    for (_sSerial::_sTexture* t : {dxt, argb}) {
        SCOPED_TRACE(t == dxt ? "DXT1" : "A8R8G8B8");
        clear();
        identityMatrices();
        store->materialConstant = _sVector4d::one;
        // v = 0 at the top of the window: the image's first row.
        const _sPolyVertexPCT quad[4] = {{-1, 1, 0, 255, 255, 255, 255, 0, 0},
                                         {1, 1, 0, 255, 255, 255, 255, 1, 0},
                                         {1, -1, 0, 255, 255, 255, 255, 1, 1},
                                         {-1, -1, 0, 255, 255, 255, 255, 0, 1}};
        // The corners run round the edge of the window, so both triangles of the quad share the
        // first corner.
        _sRender::drawPrimitive(6, 4, quad, t);
        glFinish();
        // Sampled in the middle of each 32-pixel quarter, away from the colour borders. As y
        // counts from the bottom, y 48 is the image's first row.
        EXPECT_TRUE(near(pixel(16, 48), {255, 0, 0, 255}, 2));
        EXPECT_TRUE(near(pixel(48, 48), {0, 255, 0, 255}, 2));
        EXPECT_TRUE(near(pixel(16, 16), {0, 0, 255, 255}, 2));
        EXPECT_TRUE(near(pixel(48, 16), {255, 255, 255, 255}, 2));
    }

    // The vertex colour through the coloured layout, and a textured one
    // with a half colour.
    clear();
    const _sPolyVertexPC left[4] = {
        {-1, -1, 0, 255, 128, 0, 255}, {0, -1, 0, 255, 128, 0, 255}, {0, 1, 0, 255, 128, 0, 255}, {-1, 1, 0, 255, 128, 0, 255}};
    _sRender::drawPrimitive(6, 4, left);
    // All corners carry (0.75, 0.75), the centre of texel (1, 1) of the 2 x 2 image, so the right
    // half must be evenly white.
    const _sPolyVertexPT right[4] = {{0, -1, 0, 0.75f, 0.75f}, {1, -1, 0, 0.75f, 0.75f}, {1, 1, 0, 0.75f, 0.75f},
                                     {0, 1, 0, 0.75f, 0.75f}};
    _sRender::drawPrimitive(6, 4, right, argb);
    glFinish();
    EXPECT_TRUE(near(pixel(16, 32), {255, 128, 0, 255}, 2));
    EXPECT_TRUE(near(pixel(48, 32), {255, 255, 255, 255}, 2));

    // drawVerticesUP keeps the bound shader and texture; 0x3 draws nothing.
    glspy::take();
    glspy::record(true);
    _sRender::drawVerticesUP(6, 4, left, 0x3);
    _sRender::drawVerticesUP(6, 4, left, 0x9);
    _sRender::drawVerticesUP(99, 4, left, 0x9);
    glspy::record(false);
    const std::vector<std::string> calls = glspy::take();
    // Only the middle call draws: 0x9 is position and colour, the layout of these vertices, while
    // 99 is no primitive type.
    EXPECT_EQ(countPrefix(calls, "glBegin"), 1u);
    EXPECT_EQ(countPrefix(calls, "glActiveTextureARB"), 0u);
}

// ---- model drawing ------------------------------------------------------------------------------

TEST_F(TextureDraw, TheModelDrawingStoresWhatItsCasesSay) {
    auto* state = pelorin::createObject<_sSerial::_sState>();
    _sModel model;
    // Alpha is 0 here and 255 in the constant colour below, with the same red, green and blue, to
    // show that alpha does not reach the stored vector.
    state->emission.argb = 0x00FF8040u;
    state->constant.argb = 0xFFFF8040u;
    state->ambient.argb = 0x12345678u;
    state->diffuse.argb = 0xFF102030u;
    state->specular.argb = 0x80FFFFFFu;
    state->shininess = 7.5f;
    state->opacity = 255;
    _sRenderModel::setMaterial(state, &model);
    // The float next to 1 / 255. The expected values are built with the same multiplication as the
    // stored ones, which lets EXPECT_EQ compare them exactly.
    const float k = 0.003921568859368563f;
    // Alpha 0 and 255 give the same vector, w 0.
    EXPECT_EQ(store->materialEmission, (_sVector4d{255 * k, 128 * k, 64 * k, 0.0f}));
    EXPECT_EQ(store->materialConstant, store->materialEmission);
    // From 0x12345678 the leading 0x12 is alpha and is dropped; 0x34, 0x56 and 0x78 are red, green
    // and blue.
    EXPECT_EQ(store->materialAmbient, (_sVector4d{0x34 * k, 0x56 * k, 0x78 * k, 0.0f}));
    EXPECT_EQ(store->materialShininess, 7.5f);
    EXPECT_EQ(store->materialOpacity, 1.0f);
    // Filter colour red: only red stays.
    model.setFilterColor(_sSerial::_sColor8{0x00FF0000u});
    model.enableFilterColor(true);
    _sRenderModel::setMaterial(state, &model);
    // Material and filter are each scaled to 0 to 1 and then multiplied channel by channel. The
    // brackets keep the order of the float operations, on which exact equality depends.
    EXPECT_EQ(store->materialEmission, (_sVector4d{255 * k * (255 * k), 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(store->materialSpecular.y, 0.0f);
    // Forced alpha with transparency 51 of 255: 0.2.
    model.setTransparency(0.2f);
    // The transparency is kept as the alpha of the filter colour: 0.2 x 255 = 51.
    EXPECT_EQ(model.getFilterColor().getA(), 51);
    _sRenderModel::setOpacity(state, &model);
    // Still 1.0: the model's transparency counts only once forced alpha is on, as the next two
    // calls show.
    EXPECT_EQ(store->materialOpacity, 1.0f);
    model.enableForcedAlpha(true);
    _sRenderModel::setOpacity(state, &model);
    EXPECT_FLOAT_EQ(store->materialOpacity, 51.0f / 255.0f);

    // Camera and light in object space.
    _sRenderModel::setMatrix(_sMatrix34::unit, _sMatrix34::unit, _sMatrix44::unit);
    _sRenderModel::setCamera({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, -1.0f});
    EXPECT_TRUE(near(store->cameraPosition, {0.0f, 0.0f, 10.0f, 1.0f}));
    // The direction is stored reversed, from the scene toward the camera: (0, 0, -1) becomes (0,
    // 0, 1).
    EXPECT_TRUE(near(store->cameraDirection, {0.0f, 0.0f, 1.0f, 0.0f}));
    _sLight light;
    light.ulLightKind = 1;
    light.vDirection = {0.0f, -2.0f, 0.0f};
    light.vAmbient = {0.1f, 0.2f, 0.3f, 1.0f};
    light.vDiffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    _sLight pointLike;
    pointLike.ulLightKind = 2;
    // The table is global and is given pointers to locals of this test, so both slots are set back
    // to null before the lights go out of scope.
    _sLight::entry(7, &light);
    _sLight::entry(9, &pointLike);
    _sLight::LightInfo* info = model.getLightInfo();
    // Two lights are listed, of which one is directional. The ids are the slots filled above.
    info->ucLightNumber = 2;
    info->ucDirectionalNumber = 1;
    info->ucLightID[0] = 7;
    info->ucLightID[1] = 9;
    // A marker: the second light is not directional, so entry 1 must still hold the nines after
    // setLight.
    store->lightDirection[1] = {9.0f, 9.0f, 9.0f, 9.0f};
    _sRenderModel::setLight(&model);
    // The direction (0, -2, 0) is reversed and brought to length 1: the stored vector points
    // toward the light.
    EXPECT_TRUE(near(store->lightDirection[0], {0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(near(store->lightAmbient, light.vAmbient));
    EXPECT_TRUE(near(store->lightDiffuse[0], light.vDiffuse));
    EXPECT_EQ(store->lightNumber, 1);
    EXPECT_TRUE(near(store->lightDirection[1], {9.0f, 9.0f, 9.0f, 9.0f}));
    // A world matrix turned a quarter about z turns the light with it.
    _sMatrix34 turned = _sMatrix34::zero;
    // A turn by 90 degrees that takes x to y. The light is brought into object space by the
    // inverse turn, so the (0, 1, 0) of the world becomes (1, 0, 0).
    turned.m[0][1] = -1.0f;
    turned.m[1][0] = 1.0f;
    turned.m[2][2] = 1.0f;
    _sRenderModel::setMatrix(turned, _sMatrix34::unit, _sMatrix44::unit);
    _sRenderModel::setLight(&model);
    EXPECT_TRUE(near(store->lightDirection[0], {1.0f, 0.0f, 0.0f, 1.0f}));
    info->ucDirectionalNumber = 0;
    _sRenderModel::setLight(&model);
    // Without a directional light the ambient becomes one in all channels, not the value of the
    // light used before.
    EXPECT_TRUE(near(store->lightAmbient, _sVector4d::one));
    EXPECT_EQ(store->lightNumber, 0);
    _sLight::entry(7, nullptr);
    _sLight::entry(9, nullptr);

    // GL's projection is P x V x W.
    _sMatrix34 world = _sMatrix34::unit;
    world.m[0][3] = 1.0f;
    _sMatrix34 view = _sMatrix34::unit;
    view.m[1][3] = 2.0f;
    _sMatrix44 projection = _sMatrix44::unit;
    projection.m[0][0] = 3.0f;
    projection.m[3][2] = -1.0f;
    _sRenderModel::setMatrix(world, view, projection);
    EXPECT_EQ(store->worldMatrix, world);
    EXPECT_EQ(store->viewMatrix, view);
    EXPECT_EQ(store->projectionMatrix, projection);
    // The engine's matrices are indexed row first, while GL returns columns one after another:
    // element 12 is column 3, row 0, that is 3 x 4 + 0.
    GLfloat gl[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, gl);
    EXPECT_EQ(gl[12], 3.0f);  // column 3, row 0: 3 x 1
    EXPECT_EQ(gl[13], 2.0f);
    EXPECT_EQ(gl[11], -1.0f);  // column 2, row 3

    // UV sets and blend matrices beyond the store are refused.
    _sRenderModel::setUVAnim({2.0f, 3.0f}, {4.0f, 5.0f}, 15);
    EXPECT_TRUE(near(store->modelUVScale[15], {2.0f, 3.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(near(store->modelUVOffset[15], {4.0f, 5.0f, 0.0f, 0.0f}));
    _sRenderModel::setUVAnim({6.0f, 6.0f}, {6.0f, 6.0f}, 16);
    // One more than the store's 96 entries, so the refused count of 97 still has memory behind it.
    std::vector<_sMatrix34> matrices(97, world);
    _sVertexBlendModel skinned;
    skinned.setVertexBlendMtx(matrices.data(), 96);
    _sRenderModel::setVertexBlend(&skinned);
    EXPECT_EQ(store->blendMatrixNumber, 96);
    EXPECT_EQ(store->blendMatrix[95], world);
    skinned.setVertexBlendMtx(matrices.data(), 97);
    // A marker that differs from the matrices passed in: if the refused call copied anything,
    // entry 0 would become world.
    store->blendMatrix[0] = _sMatrix34::unit;
    _sRenderModel::setVertexBlend(&skinned);
    EXPECT_EQ(store->blendMatrixNumber, 96);
    EXPECT_EQ(store->blendMatrix[0], _sMatrix34::unit);

    // A model without fog: fog off, the coefficients kept.
    _sRenderModel::setFog(&model, 2.0f, -0.5f);
    EXPECT_EQ(store->fogScale, 2.0f);
    model.enableUseFog(false);
    _sRenderModel::setFog(&model, 9.0f, 9.0f);
    // The second call passed 9 for both coefficients; the earlier 2 and -0.5 remain because the
    // model has fog switched off.
    EXPECT_EQ(store->fogScale, 2.0f);
    EXPECT_EQ(store->fogBias, -0.5f);
    EXPECT_FALSE(glIsEnabled(GL_FOG));

    // No attached shader: "s"; the maximum influence goes to the store.
    state->maxInfluence = 3;
    _sRenderModel::execShader(state);
    ASSERT_NE(_sShaderManager::getCurrentVertexShader(), nullptr);
    // With no shader attached the descriptor path falls back to this program; once one is
    // attached, further down, it takes precedence.
    EXPECT_STREQ(_sShaderManager::getCurrentVertexShader()->getName(), "vs");
    EXPECT_EQ(store->maxBlendInfluence, 3u);
    state->setShader(_sScene::pShaderManager->getShaderByName("s_C"));
    _sRenderModel::execShader(state);
    EXPECT_STREQ(_sShaderManager::getCurrentVertexShader()->getName(), "vs_C");
    state->unlink();
}

// Draws the same shape twice, without and with user draw. The callbacks run in both rounds; the
// draw call and the texture setup are expected in the first only.
TEST_F(TextureDraw, AShapeInUserDrawRunsOnlyItsCallbacks) {
    _sSerial::_sSceneDatabase* scene = scenefixture::buildScene();
    ASSERT_NE(scene, nullptr);
    _sSerial::_sSceneDatabase* db = load(scene);
    ASSERT_NE(db, nullptr);
    _sSerial::_sShape* shape = db->getShapeHeader(0)->shape.data[0];
    _sModel model;
    model.initialize(db->getShapeHeader(0));
    // Static so that the two lambdas can reach it without capturing; cleared at once because it
    // outlives the test.
    static std::vector<std::string> order;
    order.clear();
    model.setCallBack([](void*) { order.push_back("pre"); }, nullptr);
    model.setPostCallBack([](void*) { order.push_back("post"); }, nullptr);
    for (bool user : {false, true}) {
        SCOPED_TRACE(user);
        model.enableUserDraw(user);
        order.clear();
        glspy::take();
        glspy::record(true);
        _sRenderModel::drawShapeOnes(&model, shape->state, shape->displayList);
        glspy::record(false);
        const std::vector<std::string> calls = glspy::take();
        EXPECT_EQ(order, (std::vector<std::string>{"pre", "post"}));
        EXPECT_EQ(countPrefix(calls, "glDrawRangeElements"), user ? 0u : 1u);
        if (user) {
            EXPECT_EQ(countPrefix(calls, "glActiveTextureARB"), 0u);
        } else {
            // At least one call for each of the 16 units, since the units the material does not
            // use are switched off as well.
            EXPECT_GE(countPrefix(calls, "glActiveTextureARB"), 16u);
        }
        // The current model, state and display list are valid only during the draw, so that no
        // pointer to an object already freed is left behind.
        EXPECT_EQ(_sRender::getCurrentModel(), nullptr);
        EXPECT_EQ(_sRender::getCurrentState(), nullptr);
        EXPECT_EQ(_sRender::getCurrentDisplayList(), nullptr);
    }
    db->kill();
}

// A loaded model on screen: its textured opaque shape, then its translucent
// one blended over it.
TEST_F(TextureDraw, ALoadedModelDrawsItsTexturedShapeThenItsTranslucentOne) {
    _sSerial::_sSceneDatabase* db = loadPainted();
    ASSERT_NE(db, nullptr);
    _sSerial::_sShapeHeader* header = db->getShapeHeader(0);
    _sModel model;
    model.initialize(header);

    clear();
    identityMatrices();
    _sRenderModel::setCamera({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f});
    _sRenderModel::setLight(&model);
    _sSerial::_sShape* first = header->shape.data[0];
    _sRenderModel::drawShapeOnes(&model, first->state, first->displayList);
    glFinish();
    // The 4 x 4 checker over the window: (x ^ y) & 1 white, else 0x2040C0;
    // texel row 0 at v 0, the quad's top.
    EXPECT_TRUE(near(pixel(4, 60), {0x20, 0x40, 0xC0, 255}, 2));
    // A checker cell is 16 pixels wide. Pixel (20, 60) is column 1, row 0 from the top, and 1 ^ 0
    // = 1 is white; (20, 44) is column 1, row 1, and 1 ^ 1 = 0 is the dark colour.
    EXPECT_TRUE(near(pixel(20, 60), {255, 255, 255, 255}, 2));
    EXPECT_TRUE(near(pixel(20, 44), {0x20, 0x40, 0xC0, 255}, 2));

    _sSerial::_sShape* second = header->shape.data[1];
    // There is no clear in between: the second shape has to blend with what the first left in the
    // back buffer.
    _sRenderModel::drawShapeOnes(&model, second->state, second->displayList);
    glFinish();
    // Green at 128 of 255 over the checker.
    const float a = 128.0f / 255.0f;
    // Ordinary source-over mixing. Over the dark colour it gives 0x20 to 16, 0x40 to 160 and 0xC0
    // to 96; over white it gives 127, 255, 127. Alpha is left out with -1 because blending changes
    // it too.
    auto over = [a](int below, int above) { return static_cast<int>(std::lround(above * a + below * (1.0f - a))); };
    EXPECT_TRUE(near(pixel(4, 60), {over(0x20, 0), over(0x40, 255), over(0xC0, 0), -1}, 3));
    EXPECT_TRUE(near(pixel(20, 60), {over(255, 0), 255, over(255, 0), -1}, 3));
    db->kill();
}

// A model of the scene fixture queued into a pass with a camera: its
// textured quad, then its translucent shape over it.
TEST_F(TextureDraw, AModelQueuedIntoAPassDrawsItsTexturedQuadThenItsTranslucentShape) {
    _sSerial::_sSceneDatabase* db = loadPainted();
    ASSERT_NE(db, nullptr);

    _sCamera camera;
    camera.vEye = {0.0f, 0.0f, 1.0f};
    camera.setLookAt();
    camera.setPerspective(1.0f, 1.0f, 0.5f, 10.0f);
    _sSceneManager pass;
    pass.initialize(4);
    pass.attachCamera(&camera);
    // The list is opened before the model is added, so that the model's packets have somewhere to
    // go.
    pass.beginPacketList();
    _sModel model;
    _sMatrix34 world = _sMatrix34::unit;
    model.initialize(db->getShapeHeader(0));
    model.entryWorldMatrix(&world);
    pass.addModel(&model);
    // Adding the model only queued it; the drawing happens when the scene runs its passes here.
    _sScene::execute();
    glFinish();

    // The quad covers the window: each pixel is green at 128 of 255 over
    // one of the checker's two colours, and both colours are there. Drawn
    // the other way round, the checker would show bare.
    const float a = 128.0f / 255.0f;
    auto over = [a](Rgba below) {
        auto mix = [a](int b, int g) { return static_cast<int>(std::lround(g * a + b * (1.0f - a))); };
        return Rgba{mix(below.r, 0), mix(below.g, 255), mix(below.b, 0), -1};
    };
    int dark = 0, light = 0;
    // Samples every fourth pixel from 2 to 62 in both directions, 256 in all. The two wanted
    // colours, about (16, 160, 96) and (127, 255, 127), lie much further apart than the tolerance
    // of 3, so a pixel can match only one.
    for (int y = 2; y < kSize; y += 4)
        for (int x = 2; x < kSize; x += 4) {
            const Rgba p = pixel(x, y);
            if (near(p, over({0x20, 0x40, 0xC0, 255}), 3)) {
                ++dark;
            } else if (near(p, over({255, 255, 255, 255}), 3)) {
                ++light;
            } else {
                ADD_FAILURE() << "(" << p.r << ", " << p.g << ", " << p.b << ") at " << x << ", " << y;
            }
        }
    // Both counts are needed: a window filled evenly with one of the two colours would pass the
    // loop.
    EXPECT_GT(dark, 0);
    EXPECT_GT(light, 0);
    // The pass goes before the database, because the model queued in it refers to the database's
    // shapes.
    pass.terminate();
    db->kill();
}

}  // namespace
