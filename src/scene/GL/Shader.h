// Shader programs: a vertex shader and a pixel shader each hold one compiled
// program, loaded into GL as an ARB vertex or fragment program, with its
// constant table; a shader is a named pair of one of each. The shader
// manager creates, re-initializes and deletes them.
#pragma once

#include <cstdint>

#include "device/cg/Cg.h"

class _sShaderConstantTable;

class _sVertexShader {
public:
    static constexpr uint32_t kNameLength = 256;  // terminator included

    // The vertex inputs a program may declare, and the GL vertex attribute
    // each one reads (-1 when the program does not use it).
    struct tag_VerrtexAttr {
        enum INPUT : uint32_t {
            POSITION,
            NORMAL,
            BINORMAL,
            TANGENT,
            TEXCOORD0,
            TEXCOORD1,
            TEXCOORD2,
            TEXCOORD3,
            COLOR,
            WEIGHT0,
            WEIGHT1,
            INPUT_NUMBER,
        };
        struct Element {
            int32_t componentNumber;
            int32_t index;
        };
        Element element[INPUT_NUMBER];

        // "_Input.Position" and so on, in INPUT order.
        static const char* const aInputName[INPUT_NUMBER];
    };

    // The name is copied (cut to kNameLength - 1 characters); the program
    // becomes the shader's.
    _sVertexShader(int32_t id, const char* name, CGprogram program);
    ~_sVertexShader();
    _sVertexShader(const _sVertexShader&) = delete;
    _sVertexShader& operator=(const _sVertexShader&) = delete;

    // Loads the program text into a new GL program (a program that GL
    // refuses is reported on standard error and kept), builds the constant
    // table and the input record.
    bool initialize();
    // Releases the table, the GL program and the program; the object stays
    // and may be given a new program.
    void destroy();
    void setProgram(CGprogram program) { this->program = program; }
    void createDefaultVertexAttr();

    int32_t getID() const { return id; }
    const char* getName() const { return name; }
    uint32_t getProgramID() const { return programID; }
    CGprogram getProgram() const { return program; }
    _sShaderConstantTable* getShaderConstTable() const { return constantTable; }
    tag_VerrtexAttr* getVertexAttr() { return &vertexAttr; }

private:
    int32_t id;
    char name[kNameLength];
    CGprogram program;
    _sShaderConstantTable* constantTable = nullptr;
    uint32_t programID = 0;
    tag_VerrtexAttr vertexAttr = {};
};

class _sPixelShader {
public:
    static constexpr uint32_t kNameLength = 256;

    _sPixelShader(int32_t id, const char* name, CGprogram program);
    ~_sPixelShader();
    _sPixelShader(const _sPixelShader&) = delete;
    _sPixelShader& operator=(const _sPixelShader&) = delete;

    bool initialize();
    void destroy();
    void setProgram(CGprogram program) { this->program = program; }

    int32_t getID() const { return id; }
    const char* getName() const { return name; }
    uint32_t getProgramID() const { return programID; }
    CGprogram getProgram() const { return program; }
    _sShaderConstantTable* getShaderConstTable() const { return constantTable; }

private:
    int32_t id;
    char name[kNameLength];
    CGprogram program;
    _sShaderConstantTable* constantTable = nullptr;
    uint32_t programID = 0;
};

// A named pair of programs; it does not own them.
class _sShader {
public:
    static constexpr uint32_t kNameLength = 256;

    _sShader(uint32_t id, const char* name, _sVertexShader* vertexShader, _sPixelShader* pixelShader);

    uint32_t getID() const { return id; }
    const char* getName() const { return name; }
    _sVertexShader* getVertexShader() const { return vertexShader; }
    _sPixelShader* getPixelShader() const { return pixelShader; }
    void setVertexShader(_sVertexShader* vs) { vertexShader = vs; }
    void setPixelShader(_sPixelShader* ps) { pixelShader = ps; }

private:
    char name[kNameLength];
    uint32_t id;
    _sVertexShader* vertexShader;
    _sPixelShader* pixelShader;
};
