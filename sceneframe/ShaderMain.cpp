/*
 * Turns a vertex key and a pixel key into a pair of compiled programs and feeds that pair for each
 * draw. makeVsDefines and makePsDefines expand the key bits and the configuration into define
 * lines, addVs and addPs compile the variant or find it by key, and add joins both in a
 * MainShaderInstance. The instance looks up its constants, attributes and samplers by name once,
 * at construction. After that, set binds the programs and sends the values of a MainShaderConst,
 * and setVertexStream points the vertex attributes at the geometry of the current display list.
 */
#include "sceneframe/ShaderMain.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sceneframe/RenderConfig.h"
#include "src/scene/GL/Render.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"

namespace KScene {

namespace {

// Option bits that force the vertex or the pixel key to 0, so that requests with different keys
// end in one variant.
constexpr uint32_t kOptionVsKeyZero = 0x40000;
constexpr uint32_t kOptionPsKeyZero = 0x80000;

int bit(unsigned int key, unsigned int mask) { return (key & mask) != 0 ? 1 : 0; }

class Block : public DefineBlock {
public:
    // Taking the array by reference ties the buffer to the size handed to DefineBlock; an array of
    // another length does not compile.
    explicit Block(char (&block)[ShaderMain::kDefineBlockSize]) : DefineBlock(block, ShaderMain::kDefineBlockSize) {}
};

bool selfShadowOn(const RenderConfig& config) { return (config.option & RenderConfig::OPTION_NO_SELF_SHADOW) == 0; }

// What the renderer derives from its configuration at construction: the
// shadow map's sample number (1 without a shadow map) and its hardware
// depth comparison.
int shadowmapSampleNumber(const RenderConfig& config) {
    // With self shadows off the configured number is ignored and SHADOWMAP_PCF is written as 1.
    return selfShadowOn(config) ? config.selfShadowSampleNumber : 1;
}
int hardwareShadowmap(const RenderConfig& config) {
    // Either option bit alone switches the comparison off: the one for self shadows as a whole or
    // the one for the hardware path.
    return selfShadowOn(config) && (config.option & RenderConfig::OPTION_NO_HARDWARE_SELF_SHADOW) == 0 ? 1 : 0;
}

}  // namespace

// ---- constants -------------------------------------------------------------

MainShaderConst::MainShaderConst() : samplerTexture(new const _sSerial::_sTexture*[kSamplerNumber]) {
    // The new expression leaves the pointers uninitialised, so they have to be nulled before set
    // can read them.
    resetSampler();
}

// Frees the array only; the textures it points to are left alone.
MainShaderConst::~MainShaderConst() { delete[] samplerTexture; }

void MainShaderConst::resetSampler() {
    for (int i = 0; i < kSamplerNumber; ++i) samplerTexture[i] = nullptr;
}

// With palletSize 0, MainShaderInstance::set skips the palette upload, and the program keeps the
// rows it was sent last.
void MainShaderConst::resetVertexBlendMatrix() {
    matrixPallet = nullptr;
    palletSize = 0;
}

// ---- instance --------------------------------------------------------------

const char* const MainShaderInstance::kSamplerName[MainShaderConst::kSamplerNumber] = {
    "g_samp_diffuse",        "g_samp_illumination", "g_samp_normal",
    "g_samp_specular",       "g_samp_diffuse_env",  "g_samp_specular_env",
    "g_samp_shadowmap",      "g_samp_projection_shadow", "g_samp_planar_shadow"};

// A null handle means that the program lacks the constant. Shader::setParameter returns at once on
// null, which lets set send constants that this variant may not have.
MainShaderInstance::VHandle::VHandle()
    : transform(nullptr), eyePos(nullptr), lightVec(nullptr), world(nullptr), depthVector(nullptr),
      shadowTexMatrix(nullptr), fresnel(nullptr), planarShadowColor(nullptr), vertexBlendMatrix(nullptr) {}

MainShaderInstance::PHandle::PHandle()
    : directSpecular(nullptr), indirectSpecular(nullptr), lightColor(nullptr), diffuseColor(nullptr),
      lightVec(nullptr), fresnel(nullptr), ambient(nullptr), shadowmapScale(nullptr), glareValue(nullptr),
      shadowmapOffset(nullptr) {}

MainShaderInstance::MainShaderInstance(Shader* vertex, Shader* pixel) : vertex_(vertex), pixel_(pixel) {
    // -1 marks an attribute the vertex program does not read, and setVertexStream passes over it.
    // All stay -1 when there is no vertex shader.
    for (int& a : attribute_) a = -1;
    if (vertex != nullptr) {
        // Each lookup is a string search, so it is done here once instead of on every draw. The
        // handles point into the shaders' own tables, so both shaders have to outlive the
        // instance's use of them.
        vHandle_.transform = vertex->getParameter("g_transform_mat");
        vHandle_.eyePos = vertex->getParameter("g_eye_pos");
        vHandle_.lightVec = vertex->getParameter("g_light_vec");
        vHandle_.world = vertex->getParameter("g_world_mat");
        vHandle_.depthVector = vertex->getParameter("g_depth_vector");
        vHandle_.shadowTexMatrix = vertex->getParameter("g_shadow_tex_mat");
        vHandle_.fresnel = vertex->getParameter("g_fresnel_const");
        vHandle_.planarShadowColor = vertex->getParameter("g_planar_shadow_color");
        vHandle_.vertexBlendMatrix = vertex->getParameter("g_vb_mat");
        // The position in this list is also the index into the offsets and formats of
        // setVertexStream, so the three have to keep the same order.
        static const char* const names[ATTR_NUMBER] = {"_p", "_n", "_t", "_c", "_uv0", "_uv1", "_vb0", "_vb1"};
        for (int i = 0; i < ATTR_NUMBER; ++i) {
            ShaderParam p = vertex->getParameter(names[i]);
            // An attribute takes one register, so the first byte is its index; 255 there counts as
            // absent.
            attribute_[i] = p != nullptr && p[0] != ConstantTable::kNoRegister ? p[0] : -1;
        }
    }
    if (pixel != nullptr) {
        pHandle_.directSpecular = pixel->getParameter("g_direct_specular");
        pHandle_.indirectSpecular = pixel->getParameter("g_indirect_specular");
        pHandle_.lightColor = pixel->getParameter("g_light_color");
        pHandle_.diffuseColor = pixel->getParameter("g_diffuse_color");
        pHandle_.lightVec = pixel->getParameter("g_light_vec");
        pHandle_.fresnel = pixel->getParameter("g_fresnel_const");
        pHandle_.ambient = pixel->getParameter("g_ambient");
        pHandle_.shadowmapScale = pixel->getParameter("g_shadowmap_scale");
        pHandle_.glareValue = pixel->getParameter("g_glare_value");
        pHandle_.shadowmapOffset = pixel->getParameter("g_shadowmap_offset");
        for (int kind = 0; kind < MainShaderConst::kSamplerNumber; ++kind) {
            int unit = pixel->getSamplerIndex(kSamplerName[kind]);
            // Samplers the program uses are packed to the front as pairs of unit and kind. If it
            // has only g_samp_diffuse and g_samp_normal, samplerNumber_ ends at 2 and the stored
            // kinds are 0 and 2.
            if (unit < 0) continue;
            samplerUnit_[samplerNumber_] = unit;
            samplerKind_[samplerNumber_] = kind;
            ++samplerNumber_;
        }
    }
}

bool MainShaderInstance::isValid() const {
    return vertex_ != nullptr && pixel_ != nullptr && vertex_->isValid() && pixel_->isValid();
}

void MainShaderInstance::set(const MainShaderConst& c) const {
    // A pair with one failed half is skipped as a whole, so the programs of the draw before stay
    // bound.
    if (!isValid()) return;
    // Both binds come before the parameters, because GL writes parameters to the bound program.
    // When the vertex program changes, its set also clears last_matrix_pallet_, which the palette
    // test further down relies on.
    vertex_->set();
    pixel_->set();
    // A register holds four floats, so values of two or three components are widened with zeros
    // before they are sent.
    auto vec3 = [](const float* v) { return _sSerial::_sVector4d{v[0], v[1], v[2], 0.0f}; };
    auto vec2 = [](const float* v) { return _sSerial::_sVector4d{v[0], v[1], 0.0f, 0.0f}; };
    const _sSerial::_sVector4d eye = vec3(c.eyePos), light = vec3(c.lightVec), fresnel = vec2(c.fresnel);
    const _sSerial::_sVector4d lightColor = vec3(c.lightColor), ambient = vec3(c.ambient);
    const _sSerial::_sVector4d scale = vec2(c.shadowmapScale), glare{c.glareValue, 0.0f, 0.0f, 0.0f};

    const Shader& vs = *vertex_;
    vs.setParameter(vHandle_.transform, &c.transform);
    vs.setParameter(vHandle_.eyePos, &eye, 1);
    vs.setParameter(vHandle_.lightVec, &light, 1);
    vs.setParameter(vHandle_.world, &c.world);
    vs.setParameter(vHandle_.depthVector, &c.depthVector, 1);
    vs.setParameter(vHandle_.shadowTexMatrix, &c.shadowTexMatrix);
    vs.setParameter(vHandle_.fresnel, &fresnel, 1);
    vs.setParameter(vHandle_.planarShadowColor, &c.planarShadowColor, 1);
    // A palette takes three rows per matrix, so it is not sent again while the same vertex program
    // stays bound and the address is unchanged. Only the address is compared: matrices rewritten
    // in place are sent again only after last_matrix_pallet_ has been cleared, as
    // Shader::resetShadowing does.
    if (vHandle_.vertexBlendMatrix != nullptr && c.palletSize > 0 && c.matrixPallet != nullptr &&
        c.matrixPallet != Shader::last_matrix_pallet_) {
        vs.setParameter(vHandle_.vertexBlendMatrix, c.matrixPallet, c.palletSize);
        Shader::last_matrix_pallet_ = c.matrixPallet;
    }

    const Shader& ps = *pixel_;
    ps.setParameter(pHandle_.diffuseColor, &c.diffuseColor, 1);
    ps.setParameter(pHandle_.directSpecular, &c.directSpecular, 1);
    ps.setParameter(pHandle_.indirectSpecular, &c.indirectSpecular, 1);
    ps.setParameter(pHandle_.lightColor, &lightColor, 1);
    // The light vector and the Fresnel constants go to both programs, each through its own handle,
    // since the registers may differ between the two listings.
    ps.setParameter(pHandle_.lightVec, &light, 1);
    ps.setParameter(pHandle_.fresnel, &fresnel, 1);
    ps.setParameter(pHandle_.ambient, &ambient, 1);
    ps.setParameter(pHandle_.shadowmapScale, &scale, 1);
    ps.setParameter(pHandle_.glareValue, &glare, 1);
    // A negative count becomes 0 and sends nothing; a count that is too large is cut to
    // kShadowmapOffsetNumber.
    ps.setParameter(pHandle_.shadowmapOffset, c.shadowmapOffset,
                    std::clamp(c.shadowmapOffsetNumber, 0, MainShaderConst::kShadowmapOffsetNumber));

    // The kind selects the texture and the unit says where it goes. Shader::loadTexture drops the
    // call when the unit holds that texture already, so draws that share textures cost no extra
    // binds.
    for (int i = 0; i < samplerNumber_; ++i)
        Shader::loadTexture(samplerUnit_[i], c.samplerTexture != nullptr ? c.samplerTexture[samplerKind_[i]] : nullptr);
}

// Adds up the sizes of the components present in the record, so an absent one has the same offset
// as the next. For desc 0x2A (normal, colour and first texture coordinate) the colour is at 24 and
// UV0 at 28, while UV1, VB0 and VB1 all answer 36, the end of the record.
void MainShaderInstance::vertexStreamOffsets(uint32_t desc, int (&offset)[ATTR_NUMBER]) {
    offset[ATTR_P] = 0;
    offset[ATTR_N] = 12;
    offset[ATTR_T] = (desc & 0x2) != 0 ? 24 : 12;
    offset[ATTR_C] = offset[ATTR_T] + ((desc & 0x4) != 0 ? 16 : 0);
    offset[ATTR_UV0] = offset[ATTR_C] + ((desc & 0x8) != 0 ? 4 : 0);
    offset[ATTR_UV1] = offset[ATTR_UV0] + ((desc & 0x20) != 0 ? 8 : 0);
    offset[ATTR_VB0] = offset[ATTR_UV1] + ((desc & 0x40) != 0 ? 8 : 0);
    offset[ATTR_VB1] = offset[ATTR_VB0] + ((desc & 0x200) != 0 ? 4 : 0);
}

void MainShaderInstance::setVertexStream() {
    const _sSerial::_sDisplayList* list = _sRender::getCurrentDisplayList();
    // Without a current display list or its geometry nothing is changed, and the attribute
    // pointers set earlier remain.
    if (list == nullptr || list->geometry == nullptr) return;
    const _sSerial::_sGeometry& geometry = *list->geometry;
    int offset[ATTR_NUMBER];
    vertexStreamOffsets(geometry.vertexDesc, offset);
    struct Format {
        GLint size;
        GLenum type;
        GLboolean normalised;
        int bytes;
    };
    // Colours and the two _vb streams are stored as bytes and normalised by GL, so 255 reaches the
    // program as 1.0. The last number is the size in bytes, used for the check against the stride.
    static const Format formats[ATTR_NUMBER] = {
        {3, GL_FLOAT, GL_FALSE, 12},        {3, GL_FLOAT, GL_FALSE, 12},        {4, GL_FLOAT, GL_FALSE, 16},
        {4, GL_UNSIGNED_BYTE, GL_TRUE, 4},  {2, GL_FLOAT, GL_FALSE, 8},         {2, GL_FLOAT, GL_FALSE, 8},
        {4, GL_UNSIGNED_BYTE, GL_TRUE, 4},  {4, GL_UNSIGNED_BYTE, GL_TRUE, 4}};
    const auto stride = static_cast<int64_t>(geometry.strideSize);
    for (int i = 0; i < ATTR_NUMBER; ++i) {
        // The attribute exists in the geometry's layout but this variant never reads it, so no
        // array is set up for it.
        if (attribute_[i] < 0) continue;
        // A component past the record would have GL read beyond the buffer.
        if (offset[i] + formats[i].bytes > stride) continue;
        const auto index = static_cast<GLuint>(attribute_[i]);
        glEnableVertexAttribArrayARB(index);
        // GL takes the last argument as a byte offset into the buffer bound to GL_ARRAY_BUFFER, so
        // the geometry's vertex buffer has to be bound before this runs.
        glVertexAttribPointerARB(index, formats[i].size, formats[i].type, formats[i].normalised,
                                 static_cast<GLsizei>(stride),
                                 reinterpret_cast<const void*>(static_cast<uintptr_t>(offset[i])));
    }
}

// The void pointer must be a MainShaderInstance pointer passed on unchanged, since the cast cannot
// check it. Null does nothing.
void MainShaderInstance::setVertexStreamCallback(void* instance) {
    if (instance != nullptr) static_cast<MainShaderInstance*>(instance)->setVertexStream();
}

// ---- main shader -----------------------------------------------------------

ShaderMain::ShaderMain(const char* vs, int vsLength, const char* ps, int psLength)
    : ShaderSet(vs, vsLength, ps, psLength) {}

// Writes one define per feature bit and returns the key that was really used, which can differ
// from the one passed in. Configuration lines are written even when the key is forced to 0. A line
// that finds no room in the block is dropped silently and the source then sees the name undefined,
// so new lines need a kDefineBlockSize that holds them all.
unsigned int ShaderMain::makeVsDefines(unsigned int key, const RenderConfig& config, char (&block)[kDefineBlockSize]) {
    if ((config.option & kOptionVsKeyZero) != 0) key = 0;
    Block b(block);
    b.line("#define USE_UV_0 (%d)\n", bit(key, 0x1));
    b.line("#define USE_UV_1 (%d)\n", bit(key, 0x2));
    b.line("#define NORMAL_MAP (%d)\n", bit(key, 0x4));
    // Two bits encode a number from 1 to 4: neither gives 1, 0x8 gives 2, 0x10 gives 3 and both
    // together give 4.
    b.line("#define VERTEX_BLEND (%d)\n", 1 + bit(key, 0x8) + 2 * bit(key, 0x10));
    b.line("#define OUTPUT_DEPTH (%d)\n", bit(key, 0x20));
    b.line("#define HAVE_NORMAL (%d)\n", bit(key, 0x20000));
    b.line("#define HAVE_ENVMAP (%d)\n", bit(key, 0x80000));
    b.line("#define OUTPUT_SCREEN_UV (%d)\n", bit(key, 0x80));
    b.line("#define VERTEX_COLOR (%d)\n", bit(key, 0x100));
    b.line("#define OUTPUT_E (%d)\n", bit(key, 0x200));
    b.line("#define OUTPUT_N (%d)\n", bit(key, 0x400));
    b.line("#define OUTPUT_L (%d)\n", bit(key, 0x2000));
    b.line("#define OUTPUT_H (%d)\n", bit(key, 0x800));
    b.line("#define OUTPUT_T (%d)\n", bit(key, 0x4000));
    b.line("#define OUTPUT_R (%d)\n", bit(key, 0x1000));
    b.line("#define OUTPUT_NL (%d)\n", bit(key, 0x8000));
    b.line("#define OUTPUT_INDIRECT_FRESNEL (%d)\n", bit(key, 0x10000));
    b.line("#define OUTPUT_PLANAR_SHADOW (%d)\n", bit(key, 0x40000));
    b.line("#define OUTPUT_SHADOW_UV (%d)\n", bit(key, 0x40));
    b.line("#define TANGENT_ORTHOGONALIZATION (%d)\n", bit(key, 0x200000));
    b.line("#define OPENGL (1)\n", 0);
    b.line("#define FRESNEL_ORDER (%d)\n", config.fresnelOrder);
    // b is destroyed on return, which replaces its closing zero by a blank, so the caller can hand
    // the whole block to add.
    return key;
}

// The pixel key has its own bit layout: NORMAL_MAP is 0x400000 here but 0x4 in the vertex key, so
// the two keys cannot be exchanged.
unsigned int ShaderMain::makePsDefines(unsigned int key, const RenderConfig& config, char (&block)[kDefineBlockSize]) {
    if ((config.option & kOptionPsKeyZero) != 0) key = 0;
    // Set by Shader::init from the fragment profile. Before init has run it is false, and the
    // variants would be written without the features that depend on it.
    const bool ps30 = Shader::ps_3_0_ready_;
    Block b(block);
    b.line("#define DIFFUSE_MAP (%d)\n", bit(key, 0x100000));
    b.line("#define ILLUMINATION_MAP (%d)\n", bit(key, 0x200000));
    b.line("#define NORMAL_MAP (%d)\n", bit(key, 0x400000));
    b.line("#define SPECULAR_MAP (%d)\n", bit(key, 0x800000));
    b.line("#define DIFFUSE_MAP_UV_1 (%d)\n", bit(key, 0x2000000));
    b.line("#define ILLUMINATION_MAP_UV_1 (%d)\n", bit(key, 0x4000000));
    b.line("#define NORMAL_MAP_UV_1 (%d)\n", bit(key, 0x8000000));
    b.line("#define SPECULAR_MAP_UV_1 (%d)\n", bit(key, 0x10000000));
    b.line("#define LAMBERT (%d)\n", bit(key, 0x1));
    b.line("#define PHONG (%d)\n", bit(key, 0x2));
    b.line("#define DIFFUSE_ENV (%d)\n", bit(key, 0x4));
    b.line("#define SPECULAR_ENV (%d)\n", bit(key, 0x8));
    b.line("#define DIRECT_FRESNEL (%d)\n", bit(key, 0x10));
    b.line("#define INDIRECT_FRESNEL (%d)\n", bit(key, 0x20));
    b.line("#define WRITE_DEPTH (%d)\n", bit(key, 0x40));
    b.line("#define READ_DEPTH (%d)\n", bit(key, 0x80));
    b.line("#define READ_PROJECTION_SHADOW (%d)\n", bit(key, 0x100));
    b.line("#define READ_PLANAR_SHADOW (%d)\n", bit(key, 0x200));
    b.line("#define WRITE_GLARE (%d)\n", bit(key, 0x400));
    b.line("#define CONSTANT_GLARE (%d)\n", bit(key, 0x800));
    b.line("#define INPUT_E (%d)\n", bit(key, 0x1000));
    b.line("#define INPUT_N (%d)\n", bit(key, 0x2000));
    b.line("#define INPUT_L (%d)\n", bit(key, 0x10000));
    b.line("#define INPUT_H (%d)\n", bit(key, 0x4000));
    b.line("#define INPUT_T (%d)\n", bit(key, 0x20000));
    b.line("#define INPUT_R (%d)\n", bit(key, 0x8000));
    b.line("#define INPUT_NL (%d)\n", bit(key, 0x40000));
    b.line("#define INPUT_INDIRECT_FRESNEL (%d)\n", bit(key, 0x80000));
    b.line("#define WRITE_PLANAR_SHADOW (%d)\n", bit(key, 0x1000000));
    b.line("#define INPUT_COLOR (%d)\n", bit(key, 0x20000000));
    b.line("#define SHADOWMAP_PCF (%d)\n", shadowmapSampleNumber(config));
    b.line("#define PS_3_0_READY (%d)\n", ps30 ? 1 : 0);
    // Needs the fp40 profile and a clear option bit; this depends on the configuration alone and
    // not on the key.
    b.line("#define SHADOWMAP_JITTER (%d)\n",
           ps30 && (config.option & RenderConfig::OPTION_NO_SHADOWMAP_JITTER) == 0 ? 1 : 0);
    // Bit 0x40000000 has an effect only with the fp40 profile. Without it, two keys that differ in
    // this bit alone give the same text but are still compiled as two variants.
    b.line("#define DOUBLE_SIDE (%d)\n", ps30 && (key & 0x40000000) != 0 ? 1 : 0);
    b.line("#define HW_SHADOWMAP_READY (%d)\n", hardwareShadowmap(config));
    b.line("#define FRESNEL_ORDER (%d)\n", config.fresnelOrder);
    b.line("#define OPENGL (1)\n", 0);
    // Derived from the bits of DIFFUSE_ENV and SPECULAR_ENV, so either one turns it on. The vertex
    // side reads HAVE_ENVMAP from its own bit 0x80000, and nothing here keeps the two keys in
    // step.
    b.line("#define HAVE_ENVMAP (%d)\n", (key & 0xC) != 0 ? 1 : 0);
    return key;
}

Shader* ShaderMain::addVs(unsigned int key, const RenderConfig& config) {
    char block[kDefineBlockSize];
    // The returned key has to replace the requested one, so that a key forced to 0 is also cached
    // under 0. Configuration values go into the text but not into the key: a key compiled before
    // answers its earlier variant even if the configuration has changed since.
    key = makeVsDefines(key, config, block);
    return vs_->add(block, kDefineBlockSize, static_cast<int>(key));
}

Shader* ShaderMain::addPs(unsigned int key, const RenderConfig& config) {
    char block[kDefineBlockSize];
    key = makePsDefines(key, config, block);
    // The whole block is passed, blanks included. ShaderSource::add converts the key back to
    // unsigned, so the cast loses no bits.
    return ps_->add(block, kDefineBlockSize, static_cast<int>(key));
}

// Compiled variants are shared by key, but the instance is new on each call, even for the same two
// keys, and is handed to the caller as a raw pointer. A variant found in the cache gains one more
// reference per call.
MainShaderInstance* ShaderMain::add(unsigned int vsKey, unsigned int psKey, const RenderConfig& config) {
    Shader* vs = addVs(vsKey, config);
    Shader* ps = addPs(psKey, config);
    return new MainShaderInstance(vs, ps);
}

// Several kinds can share a stage: 7 and 8 both answer 1, 2 and 3 both answer 2. Kinds without a
// stage, such as 0, 4 and 6, answer -1, which callers have to check before using the result as an
// index.
int ShaderMain::type2stage(int kind) {
    switch (kind) {
        case 1: return 0;
        case 7:
        case 8: return 1;
        case 2:
        case 3: return 2;
        case 5: return 3;
        default: return -1;
    }
}

}  // namespace KScene
