// The shader manager: owns every program the renderer draws with. It picks
// the best vertex and fragment profiles the runtime supports, builds the
// default 20 vertex and 5 fragment programs from the sources under the data
// root (KIV_DIR) and pairs them into 20 named shaders; then it finds a
// shader for a material's descriptor (or a simpler replacement), finds
// shaders by name or id, and binds a shader's two programs with the standard
// constants uploaded. One instance, _sScene::pShaderManager.
#pragma once

#include <cstdint>

#include "device/cg/Cg.h"
#include "src/scene/GL/Shader.h"
#include "src/serial/Math.h"

class _sShaderConstant;

class _sShaderManagerBase {
public:
    virtual ~_sShaderManagerBase() = default;
    virtual bool initialize() = 0;
    virtual void terminate() = 0;
    // The set operations do nothing and answer true.
    virtual bool setInt(const char* name, const int32_t* value);
    virtual bool setFloat(const char* name, const float* value);
    virtual bool setVector(const char* name, const _sSerial::_sVector4d* value);
    virtual bool setMatrix34(const char* name, const _sSerial::_sMatrix34* value);
    virtual bool setMatrix44(const char* name, const _sSerial::_sMatrix44* value);
    virtual _sShader* getShaderByDesc(uint32_t descriptor);
    virtual void loadShader(const _sShader* shader);
};

class _sShaderManager : public _sShaderManagerBase {
public:
    static constexpr uint32_t kVertexShaderMax = 1024;
    static constexpr uint32_t kPixelShaderMax = 512;
    static constexpr uint32_t kShaderMax = 1024;
    // The assembled compiler input, terminator included.
    static constexpr uint32_t kSourceBufferSize = 1048576;
    // The data root, terminator included.
    static constexpr uint32_t kShaderFilePathSize = 1024;
    static constexpr uint32_t kDefaultVertexShaderNumber = 20;
    static constexpr uint32_t kDefaultPixelShaderNumber = 5;
    static constexpr uint32_t kDefaultShaderNumber = 20;
    // What the first include file's "//#version" line must name (or 0).
    static constexpr unsigned long kShaderVersion = 0x20050712;

    // Empty tables and the constant store; no context until initialize.
    _sShaderManager();
    // Frees nothing: terminate does.
    ~_sShaderManager() override;

    // Context, error callback, profiles, then the default vertex, pixel and
    // paired shaders; false at the first that fails.
    bool initialize() override;
    // After a failed initialize: which source failed and where it was
    // looked for, as one phrase ("the shader source \"...\" is missing").
    static const char* getStartFailure();
    // Releases every shader, the constant store and the context; the counts
    // keep their values.
    void terminate() override;

    void chooseProfile();
    CGprofile getVertexProfile() const { return vertexProfile; }
    CGprofile getFragmentProfile() const { return fragmentProfile; }
    CGcontext getCgContext() const { return context; }

    // The data root: KIV_DIR, or the empty module path when it is unset or
    // does not fit kShaderFilePathSize. A static buffer.
    static const char* getShaderFilePath();
    // The macro lines for the chosen profiles, null-terminated; static
    // arrays rebuilt on every call.
    const char** getVertexShaderMacro() const;
    const char** getPixelShaderMacro() const;

    bool setDefaultVertexShader();
    bool setDefaultPixelShader();
    bool setDefaultShader();
    // Compiles the source; a shader of that name gets the new program and
    // keeps its id, else a new one is appended. Profile 0 is the manager's.
    // False when the compile fails or the table is full.
    bool addVertexShader(const char* name, const char* path, const char** macros, const char* includeDirectory,
                         const char** includeFiles, CGprofile profile);
    bool addPixelShader(const char* name, const char* path, const char** macros, const char* includeDirectory,
                        const char** includeFiles, CGprofile profile);
    // Both parts must exist; a shader of that name gets them and keeps its
    // id, else a new one is appended.
    bool addShader(const char* name, const char* vertexShaderName, const char* pixelShaderName);
    // The macro lines, the include files and the source into one text of at
    // most kSourceBufferSize bytes, compiled in the manager's context. A
    // compile error leaves the text in "err.cg" in the working directory.
    bool compileShader(const char* path, const char* entry, const char** macros, const char* includeDirectory,
                       const char** includeFiles, CGprofile* profile, CGprogram* program);

    _sVertexShader* getVertexShaderByName(const char* name) const;
    _sPixelShader* getPixelShaderByName(const char* name) const;
    _sShader* getShaderByName(const char* name) const;
    _sVertexShader* getVertexShaderByID(uint32_t id) const;
    _sPixelShader* getPixelShaderByID(uint32_t id) const;
    _sShader* getShaderByID(uint32_t id) const;
    void* getVertexDeclarationByID(uint32_t id) const;
    uint32_t getVertexShaderNumber() const { return vertexShaderNumber; }
    uint32_t getPixelShaderNumber() const { return pixelShaderNumber; }
    uint32_t getShaderNumber() const { return shaderNumber; }
    uint32_t getVertexDeclarationNumber() const { return vertexDeclarationNumber; }

    // One of the 38 descriptors the default shaders serve, else null.
    _sShader* getShaderByDesc(uint32_t descriptor) override;
    // A simpler shader of the global manager for a descriptor without one;
    // null only when even "s" is missing.
    static _sShader* getReplacementShader(uint32_t descriptor);

    // Binding happens on every call; each program target is enabled once.
    _sVertexShader::tag_VerrtexAttr* loadVertexShader(_sVertexShader* vs);
    void loadPixelShader(_sPixelShader* ps);
    void loadShader(const _sShader* shader) override;
    bool setShaderConstant(const _sShader* shader);
    // The one store the model drawing and the render state write.
    _sShaderConstant* getShaderConstant() const { return shaderConstant; }

    static _sVertexShader* getCurrentVertexShader() { return bk_pVertexShader; }
    static _sPixelShader* getCurrentPixelShader() { return bk_pPixelShader; }
    static _sVertexShader::tag_VerrtexAttr* getVertexAttr() { return pVertexAttr; }
    static void setVertexAttr(_sVertexShader::tag_VerrtexAttr* record) { pVertexAttr = record; }
    static void clearShadowingShader();

    static void sCgErrorCallbackFunc();

    static _sVertexShader* bk_pVertexShader;
    static _sPixelShader* bk_pPixelShader;
    static _sVertexShader::tag_VerrtexAttr* pVertexAttr;

private:
    CGcontext context = nullptr;
    CGprofile vertexProfile = CGprofile(0);
    CGprofile fragmentProfile = CGprofile(0);
    _sVertexShader* vertexShaderTable[kVertexShaderMax];
    _sPixelShader* pixelShaderTable[kPixelShaderMax];
    _sShader* shaderTable[kShaderMax];
    uint32_t vertexShaderNumber = 0;
    uint32_t pixelShaderNumber = 0;
    uint32_t vertexDeclarationNumber = 0;
    uint32_t shaderNumber = 0;
    _sShaderConstant* shaderConstant = nullptr;
};

// The standard constant store of the graphics' shader manager
// (_sScene::pShaderManager); null while there is none.
_sShaderConstant* standardShaderConstant();
