// Turns files and memory buffers into GL textures, ARB assembly programs and GLSL shader objects.
// The file variants read the whole file into a temporary buffer, hand it to the memory variant and
// free it before they return. The program and shader builders take an id that is both input and
// output: a fitting object is reloaded in place, otherwise a new one is made, and the id is
// written only on success. Linking is a separate last step on a program object the caller has
// already filled. All GL work needs a current context, and the macro must come before the GL
// headers, which declare the extension prototypes only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include "src/scene/GL/GlhUtil.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <new>

#include "src/scene/Debug.h"
#include "src/system/Storage.h"

// Files, and the ARB and GLSL program helpers.
namespace qv {

namespace {

// The whole file through the storage layer into a new buffer of its size +
// 16 bytes, zero after the last byte; null when it cannot be opened or held.
uint8_t* readWholeFile(const char* path, uint32_t* size) {
    _sFileInfo info;
    // Success is judged by info.fp alone, so an unopened file leaves here without a close.
    _sStorage::openFile(path, &info);
    if (info.fp == nullptr) return nullptr;
    const long length = _sStorage::getFileSize(&info);
    uint8_t* buffer = nullptr;
    // Refuses a negative length and keeps length + 16 within 32 bits: the largest length let
    // through is 4294967279, which gives 4294967295.
    if (length >= 0 && static_cast<unsigned long>(length) <= UINT32_MAX - 16u) {
        // The trailing parentheses zero the buffer, which provides the zero tail. An empty file
        // still gets 16 bytes, so it comes back as a non-null buffer with size 0, not as a
        // failure.
        buffer = new (std::nothrow) uint8_t[static_cast<size_t>(length) + 16]();
        if (buffer != nullptr) {
            _sStorage::readFile(&info, buffer, static_cast<uint32_t>(length));
            *size = static_cast<uint32_t>(length);
        }
    }
    // Also reached when the length was refused or the allocation failed, so an opened file is
    // closed on each path.
    _sStorage::closeFile(&info);
    return buffer;
}

bool isProgramTarget(uint32_t target) {
    return target == GL_VERTEX_PROGRAM_ARB || target == GL_FRAGMENT_PROGRAM_ARB;
}

// The value starts at 0 because GL leaves it alone when it rejects the query. A stale or zero
// handle therefore reads as 0, which matches no object type and counts as not compiled or not
// linked.
GLint objectParameter(GLhandleARB object, GLenum name) {
    GLint value = 0;
    glGetObjectParameterivARB(object, name, &value);
    return value;
}

// The object's info log, one console line per log line.
void putInfoLog(GLhandleARB object) {
    const GLint length = objectParameter(object, GL_OBJECT_INFO_LOG_LENGTH_ARB);
    if (length <= 0) return;
    // One zeroed byte beyond the reported length keeps the log terminated whatever GL writes into
    // it.
    char* log = new (std::nothrow) char[static_cast<size_t>(length) + 1]();
    if (log == nullptr) return;
    GLsizei written = 0;
    glGetInfoLogARB(object, length, &written, log);
    sGetGLU()->putConsoleSeparate(log, '\n');
    delete[] log;
}

// Lends the file's bytes to compile for the length of the call only, so compile must not keep the
// pointer. False means either an unreadable file or a failed compile.
template <class F>
bool fromFile(const char* path, F&& compile) {
    uint32_t size = 0;
    uint8_t* buffer = readWholeFile(path, &size);
    if (buffer == nullptr) return false;
    const bool ok = compile(static_cast<int32_t>(size), reinterpret_cast<const char*>(buffer));
    delete[] buffer;
    return ok;
}

}  // namespace

bool glh_util::createTextureFromFile(const char* path, int32_t width, int32_t height, unsigned int& target,
                                     unsigned int& name) {
    uint32_t size = 0;
    uint8_t* buffer = readWholeFile(path, &size);
    if (buffer == nullptr) return false;
    if (dds::isDDS(buffer, size)) {
        createTextureFromMem(buffer, size, width, height, target, name);
    } else {
        // Without the min, a file shorter than the header would make size - skip wrap to a huge
        // count; with it, such a file passes on 0 bytes.
        const uint32_t skip = std::min(size, kRawHeaderSize);
        createTextureFromMem(buffer + skip, size - skip, width, height, target, name);
    }
    delete[] buffer;
    return true;
}

bool glh_util::generateShader_LowLevel(uint32_t target, int32_t length, const char* text, uint32_t* program) {
    if (text == nullptr || program == nullptr) return false;
    if (!isProgramTarget(target)) {
        _sDebug::putConsole(
            "generateShader_LowLevel: target must be GL_VERTEX_PROGRAM_ARB or GL_FRAGMENT_PROGRAM_ARB");
        return false;
    }
    GLuint id = *program;
    // A non-zero id that GL knows as a program gets the new text under the same id, so other
    // holders of that id see the new program.
    const bool reused = id != 0 && glIsProgramARB(id);
    if (!reused) {
        id = 0;
        glGenProgramsARB(1, &id);
    }
    // The load acts on whatever is bound to target, so the bind must come first. After a success
    // the program stays bound.
    glBindProgramARB(target, id);
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, length, text);
    GLint position = -1;
    // GL reports -1 when the text was accepted, otherwise the offset where parsing stopped.
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    if (position == -1) {
        // With id 0 the text went into the target's default program, so there is no name to hand
        // back.
        if (id == 0) return false;
        *program = id;
        return true;
    }
    _sDebug::putConsole("Error : line=%d", position);
    // Only a program made by this call is deleted; a reused one belongs to the caller, and its id
    // stays valid.
    if (!reused && id != 0) glDeleteProgramsARB(1, &id);
    return false;
}

bool glh_util::createVertexShader_LowLevel(int32_t length, const char* text, uint32_t* program) {
    return generateShader_LowLevel(GL_VERTEX_PROGRAM_ARB, length, text, program);
}

bool glh_util::createPixelShader_LowLevel(int32_t length, const char* text, uint32_t* program) {
    return generateShader_LowLevel(GL_FRAGMENT_PROGRAM_ARB, length, text, program);
}

bool glh_util::generateShaderFromFile_LowLevel(uint32_t target, const char* path, uint32_t* program) {
    // The captures by reference hold because fromFile runs the lambda before it returns. When the
    // file cannot be read, *program is untouched.
    return fromFile(path, [&](int32_t length, const char* text) {
        return generateShader_LowLevel(target, length, text, program);
    });
}

bool glh_util::createVertexShaderFromFile_LowLevel(const char* path, uint32_t* program) {
    return generateShaderFromFile_LowLevel(GL_VERTEX_PROGRAM_ARB, path, program);
}

bool glh_util::createPixelShaderFromFile_LowLevel(const char* path, uint32_t* program) {
    return generateShaderFromFile_LowLevel(GL_FRAGMENT_PROGRAM_ARB, path, program);
}

bool glh_util::generateShader_HighLevel(uint32_t target, int32_t length, const char* text, uint32_t* shader) {
    if (text == nullptr || shader == nullptr) return false;
    if (target != GL_FRAGMENT_SHADER_ARB && target != GL_VERTEX_SHADER_ARB) {
        _sDebug::putConsole(
            "generateShaderObject: target must be GL_VERTEX_SHADER_ARB or GL_FRAGMENT_SHADER_ARB");
        return false;
    }
    GLhandleARB object = *shader;
    // The subtype must match too: a vertex shader handed in with the fragment target is not
    // reused, and a new object is created for it.
    const bool reused = object != 0 && objectParameter(object, GL_OBJECT_TYPE_ARB) == GL_SHADER_OBJECT_ARB &&
                        static_cast<uint32_t>(objectParameter(object, GL_OBJECT_SUBTYPE_ARB)) == target;
    if (!reused) object = glCreateShaderObjectARB(target);
    const GLcharARB* source = text;
    const GLint sourceLength = length;
    // The explicit length means the text needs no terminating zero.
    glShaderSourceARB(object, 1, &source, &sourceLength);
    glCompileShaderARB(object);
    const GLint compiled = objectParameter(object, GL_OBJECT_COMPILE_STATUS_ARB);
    // Printed before the result is checked, so compiler warnings show up for shaders that compile
    // as well.
    putInfoLog(object);
    if (compiled) {
        if (object == 0) return false;
        *shader = object;
        return true;
    }
    // As with the ARB programs, a failed compile removes only the object created here.
    if (!reused && object != 0) glDeleteObjectARB(object);
    return false;
}

bool glh_util::createVertexShader_HighLevel(int32_t length, const char* text, uint32_t* shader) {
    return generateShader_HighLevel(GL_VERTEX_SHADER_ARB, length, text, shader);
}

bool glh_util::createPixelShader_HighLevel(int32_t length, const char* text, uint32_t* shader) {
    return generateShader_HighLevel(GL_FRAGMENT_SHADER_ARB, length, text, shader);
}

bool glh_util::generateShaderFromFile_HighLevel(uint32_t target, const char* path, uint32_t* shader) {
    return fromFile(path, [&](int32_t length, const char* text) {
        return generateShader_HighLevel(target, length, text, shader);
    });
}

bool glh_util::createVertexShaderFromFile_HighLevel(const char* path, uint32_t* shader) {
    return generateShaderFromFile_HighLevel(GL_VERTEX_SHADER_ARB, path, shader);
}

bool glh_util::createPixelShaderFromFile_HighLevel(const char* path, uint32_t* shader) {
    return generateShaderFromFile_HighLevel(GL_FRAGMENT_SHADER_ARB, path, shader);
}

// Attaches nothing itself, so the shaders must be attached before the call. Zero or a shader
// object's handle fails the type check and returns false without a link attempt.
bool glh_util::linkShader_HighLevel(uint32_t program) {
    if (objectParameter(program, GL_OBJECT_TYPE_ARB) != GL_PROGRAM_OBJECT_ARB) return false;
    glLinkProgramARB(program);
    const GLint linked = objectParameter(program, GL_OBJECT_LINK_STATUS_ARB);
    putInfoLog(program);
    if (linked) return true;
    _sDebug::putConsole("Program Object Link failed");
    return false;
}

}  // namespace qv
