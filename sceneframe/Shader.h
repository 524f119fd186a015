// The renderer's shader layer: a source text compiled once per variant key
// with a block of "#define" lines in front (ShaderSource), a pair of sources
// (ShaderSet), the compiled ARB program with its table of named constants
// (Shader, ConstantTable), the cache of variants by key
// (ShaderResourceManager), and the caches that keep the same program,
// texture or matrix palette from being bound again (Shader's statics).
//
// Main thread only: compilation and every GL call need the GL context.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "device/cg/Cg.h"
#include "sceneframe/SceneResource.h"

namespace _sSerial {
class _sTexture;
struct _sVector4d;
struct _sMatrix34;
struct _sMatrix44;
}  // namespace _sSerial

namespace KScene {

// The register bytes of one parameter (255 where an element has none); null
// when the program has no such parameter. Valid while the shader lives.
using ShaderParam = const unsigned char*;

// The named parameters of a compiled listing, from its "#var" lines.
class ConstantTable {
public:
    static constexpr int kRegisterBytes = 256;
    static constexpr unsigned char kNoRegister = 255;
    // Texture units a sampler may name.
    static constexpr int kMaxTextureUnit = 8;

    struct Index {
        int count = 0;
        unsigned char reg[kRegisterBytes];
        Index();
    };

    // Reads the text up to length bytes or its first zero byte.
    ConstantTable(const char* text, int length);

    // One line, without its end. Lines of another shape, and lines that
    // would name a register or an element the table cannot hold, are
    // dropped.
    void parseLine(std::string_view line);

    // Null when absent.
    const Index* find(const char* name) const;
    size_t size() const { return map_.size(); }
    template <class F>
    void forEach(F&& f) const {
        for (const auto& entry : map_) f(entry.first, entry.second);
    }

private:
    std::map<std::string, Index, std::less<>> map_;
};

class Shader : public SceneResource<unsigned int> {
public:
    static constexpr int kTextureUnitNumber = 9;

    // Compiles the text (a zero-terminated variant text of size bytes) for
    // the vertex or the fragment profile and loads it into GL. A variant
    // that does not compile or load is kept, marked failed.
    Shader(const char* source, int size, unsigned int key, bool vertex, SceneResourceManager<unsigned int>* manager);
    ~Shader() override;

    // Profiles and the bind caches; once, before the first compilation.
    static void init();
    static void finish();
    // Forgets the bound programs and palette; every texture unit is taken
    // to hold something no texture is, so its next bind is issued.
    static void resetShadowing();
    // Binds unless the unit holds the texture already.
    static void loadTexture(int unit, const _sSerial::_sTexture* texture);
    static bool isPS30Ready() { return ps_3_0_ready_; }
    // The context programs are made in: the engine shader manager's, else
    // the renderer's own.
    static CGcontext getContext();

    // Enables the target and binds the program unless it is the one bound
    // last of its kind. A failed variant binds nothing.
    void set() const;
    // For k < n, until a register byte 255: one program-local parameter.
    void setParameter(ShaderParam param, const _sSerial::_sVector4d* vectors, int n) const;
    // The 3n rows of n consecutive matrices.
    void setParameter(ShaderParam param, const _sSerial::_sMatrix34* matrices, int n) const;
    void setParameter(ShaderParam param, const _sSerial::_sMatrix44* matrix) const;
    // Null when absent or with count 0.
    ShaderParam getParameter(const char* name) const;
    // The sampler's texture unit, -1 when absent or with count 0.
    int getSamplerIndex(const char* name) const;

    bool isValid() const { return valid_; }
    bool isVertex() const { return vertex_; }
    unsigned int getProgramId() const { return programId_; }
    unsigned int getTarget() const { return target_; }
    const ConstantTable* getConstantTable() const { return table_; }

    static CGprofile vs_profile_;
    static CGprofile ps_profile_;
    static bool ps_3_0_ready_;
    static const Shader* vs_shadowing_;
    static const Shader* ps_shadowing_;
    static const _sSerial::_sMatrix34* last_matrix_pallet_;
    static const _sSerial::_sTexture** last_texture_;

private:
    void sendRows(ShaderParam param, const float* rows, int rowCount) const;

    bool vertex_;
    unsigned int programId_ = 0;
    unsigned int target_;
    ConstantTable* table_ = nullptr;
    bool valid_ = false;
};

// The compiled variants of one source, by key.
class ShaderResourceManager : public SceneResourceManager<unsigned int> {
public:
    // An existing variant gets one more reference; else a new one is
    // compiled from the text.
    Shader* create(const char* text, int length, unsigned int key, bool vertex);
    Shader* get(unsigned int key) const;
};

class ShaderSource {
public:
    ShaderSource(const char* text, int length, bool vertex);
    ~ShaderSource();
    ShaderSource(const ShaderSource&) = delete;
    ShaderSource& operator=(const ShaderSource&) = delete;

    // The variant of the key: the prefix (when given), the text and two zero
    // bytes compiled once; a key seen before answers its variant.
    Shader* add(const char* prefix, int prefixLength, int key);
    Shader* get(int key) const;
    bool isVertex() const { return vertex_; }

private:
    char* text_ = nullptr;
    int length_ = 0;
    bool vertex_;
    ShaderResourceManager shaders_;
};

// "#define" lines written from the start of a block of blanks whose last
// byte is a line end; the zero after the last line becomes a blank. A line
// that would not fit is left out.
class DefineBlock {
public:
    DefineBlock(char* block, int size);
    ~DefineBlock();
    DefineBlock(const DefineBlock&) = delete;
    DefineBlock& operator=(const DefineBlock&) = delete;
    void line(const char* format, int value);

private:
    char* block_;
    int size_;
    int at_ = 0;
};

class ShaderSet {
public:
    ShaderSet(const char* vs, int vsLength, const char* ps, int psLength);
    virtual ~ShaderSet();
    ShaderSet(const ShaderSet&) = delete;
    ShaderSet& operator=(const ShaderSet&) = delete;

    ShaderSource* getVertexSource() const { return vs_; }
    ShaderSource* getPixelSource() const { return ps_; }

protected:
    ShaderSource* vs_;
    ShaderSource* ps_;
};

}  // namespace KScene
