/*
 * Loads compiled Cg programs into GL as ARB assembly programs and releases them again. Both kinds
 * of shader share one load and one release routine and differ in the GL target; the same program
 * text also feeds the constant table, from which the vertex shader then learns the attribute each
 * input reads. The program ID and the table are of use only after initialize. The Cg handle
 * survives initialize but not destroy, so setProgram must come between a destroy and the next
 * initialize.
 */
#include "src/scene/GL/Shader.h"

// Has to precede glext.h, which declares the ARB functions called below only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>

#include "src/scene/Debug.h"
#include "src/scene/GL/ShaderConstantTable.h"

// createDefaultVertexAttr reads these by position, so a name moved here would fill another input's
// element. Each must equal the name in the program's "#var" line, because the table compares whole
// names.
const char* const _sVertexShader::tag_VerrtexAttr::aInputName[INPUT_NUMBER] = {
    "_Input.Position",  "_Input.Normal",    "_Input.Binormal", "_Input.Tangent",
    "_Input.TexCoord0", "_Input.TexCoord1", "_Input.TexCoord2", "_Input.TexCoord3",
    "_Input.Color",     "_Input.Weight0",   "_Input.Weight1",
};

namespace {

// snprintf cuts a long name and still terminates it; a null name becomes an empty one.
void copyName(char* dest, const char* name, size_t capacity) {
    std::snprintf(dest, capacity, "%s", name != nullptr ? name : "");
}

void releaseProgram(CGprogram* program, uint32_t* programID, _sShaderConstantTable** table);

// Loads the program's text into a new GL program on the target and builds
// its constant table; shared by both kinds of shader. A second call replaces
// what the first made.
bool loadProgram(GLenum target, CGprogram program, uint32_t* programID, _sShaderConstantTable** table,
                 const char* tableMessage) {
    // A null handle stands in for the Cg program, so only the old table and GL program go: the Cg
    // program's text is read next.
    CGprogram keep = nullptr;
    releaseProgram(&keep, programID, table);
    const char* text = cgGetProgramString(program, CG_COMPILED_PROGRAM);
    if (text == nullptr) text = "";
    GLuint id = 0;
    glGenProgramsARB(1, &id);
    glBindProgramARB(target, id);
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(text)), text);
    // GL reports -1 when it accepts the text, else the offset of the error. An error does not end
    // the load; the ID is kept and the table still built.
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    if (position != -1) {
        const char* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        std::fprintf(stderr, "Program error at position: %d\n%s\n", position, message != nullptr ? message : "");
    }
    *programID = id;
    *table = new _sShaderConstantTable();
    // The flag tells the table which target its uploads go to. On failure the ID and table stay in
    // place for destroy to release.
    if (*table == nullptr || !(*table)->initialize(text, target == GL_VERTEX_PROGRAM_ARB)) {
        _sDebug::putConsole(tableMessage);
        return false;
    }
    return true;
}

// Takes the handles by pointer to clear each one as it is released, which lets destroy run by hand
// and again from the destructor.
void releaseProgram(CGprogram* program, uint32_t* programID, _sShaderConstantTable** table) {
    if (*table != nullptr) {
        (*table)->destroy();
        delete *table;
        *table = nullptr;
    }
    if (*programID != 0) {
        GLuint id = *programID;
        glDeleteProgramsARB(1, &id);
        *programID = 0;
    }
    if (*program != nullptr) {
        cgDestroyProgram(*program);
        *program = nullptr;
    }
}

}  // namespace

_sVertexShader::_sVertexShader(int32_t shaderID, const char* text, CGprogram cgProgram)
    : id(shaderID), program(cgProgram) {
    copyName(name, text, sizeof(name));
}

_sVertexShader::~_sVertexShader() { destroy(); }

bool _sVertexShader::initialize() {
    if (!loadProgram(GL_VERTEX_PROGRAM_ARB, program, &programID, &constantTable,
                     "[_sVertexShader] err: can not initialize shader const table."))
        return false;
    createDefaultVertexAttr();
    return true;
}

void _sVertexShader::destroy() { releaseProgram(&program, &programID, &constantTable); }

void _sVertexShader::createDefaultVertexAttr() {
    for (uint32_t i = 0; i < tag_VerrtexAttr::INPUT_NUMBER; ++i) {
        // The preset matters: on a miss getParameter writes only the index, so componentNumber
        // comes from here.
        _sShaderConstantTable::ShaderParam record = _sShaderConstantTable::kUnsetParam;
        if (constantTable != nullptr) constantTable->getParameter(tag_VerrtexAttr::aInputName[i], &record);
        vertexAttr.element[i].componentNumber = record.componentNumber;
        vertexAttr.element[i].index = record.paramIndex;
    }
}

_sPixelShader::_sPixelShader(int32_t shaderID, const char* text, CGprogram cgProgram)
    : id(shaderID), program(cgProgram) {
    copyName(name, text, sizeof(name));
}

_sPixelShader::~_sPixelShader() { destroy(); }

bool _sPixelShader::initialize() {
    return loadProgram(GL_FRAGMENT_PROGRAM_ARB, program, &programID, &constantTable,
                       "[_sPixelShader] err: can not initialize shader const table.");
}

void _sPixelShader::destroy() { releaseProgram(&program, &programID, &constantTable); }

_sShader::_sShader(uint32_t shaderID, const char* text, _sVertexShader* vs, _sPixelShader* ps)
    : id(shaderID), vertexShader(vs), pixelShader(ps) {
    copyName(name, text, sizeof(name));
}
