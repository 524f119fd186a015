// The shader runtime stand-in: see device/cg/Cg.h. Handles are checked
// against the live sets before they are used, so a stale or foreign handle
// is an error, never a read through a dangling pointer.
#include "device/cg/Cg.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "emu/cg/CgControl.h"
#include "emu/cg/Preprocessor.h"

// The context pointer leads cgDestroyProgram back to the list the program must leave. It cannot
// outlast the context, because cgDestroyContext deletes the programs still listed there.
struct _CGprogram {
    CGcontext context;
    std::string text;
};

// Owns its programs. The list changes only under gLock and together with gPrograms, so the two
// agree about what is alive.
struct _CGcontext {
    std::vector<_CGprogram*> programs;
};

namespace {

// Guards the globals below and each context's program list. It is not recursive, so code that
// holds it must not call fail, liveContext or liveProgram, which lock it themselves.
std::mutex gLock;
std::set<const _CGcontext*> gContexts;
std::set<const _CGprogram*> gPrograms;
std::set<CGprofile> gAddedProfiles;
// The pending error, which cgGetError hands out once and resets. gTextError stays as it is, so the
// text can still be fetched after that.
CGerror gError = CG_NO_ERROR;
CGerror gTextError = CG_NO_ERROR;  // the error gText describes
std::string gText;
CGerrorCallbackFunc gCallback = nullptr;

const char* errorName(CGerror error) {
    switch (error) {
        case CG_NO_ERROR: return "CG_NO_ERROR";
        case CG_COMPILER_ERROR: return "CG_COMPILER_ERROR";
        case CG_INVALID_PARAMETER_ERROR: return "CG_INVALID_PARAMETER_ERROR";
        case CG_INVALID_PROFILE_ERROR: return "CG_INVALID_PROFILE_ERROR";
        case CG_INVALID_ENUMERANT_ERROR: return "CG_INVALID_ENUMERANT_ERROR";
        case CG_INVALID_CONTEXT_HANDLE_ERROR: return "CG_INVALID_CONTEXT_HANDLE_ERROR";
        case CG_INVALID_PROGRAM_HANDLE_ERROR: return "CG_INVALID_PROGRAM_HANDLE_ERROR";
    }
    return "CG_UNKNOWN_ERROR";
}

// Records the error and its text, then runs the callback outside the lock
// (it may call back into the runtime).
void fail(CGerror error, const std::string& cause, int32_t line = 0) {
    CGerrorCallbackFunc callback;
    {
        std::lock_guard<std::mutex> lock(gLock);
        gError = error;
        gTextError = error;
        gText = std::string(errorName(error)) + ": ";
        if (line > 0) gText += "line " + std::to_string(line) + ": ";
        gText += cause;
        callback = gCallback;
    }
    if (callback != nullptr) callback();
}

// The pointer is only looked up in the set, not followed, so null or a deleted context gives
// false.
bool liveContext(CGcontext ctx) {
    std::lock_guard<std::mutex> lock(gLock);
    return gContexts.count(ctx) != 0;
}

bool liveProgram(CGprogram program) {
    std::lock_guard<std::mutex> lock(gLock);
    return gPrograms.count(program) != 0;
}

// Finds name as a whole word in a space-separated list. A plain find is not enough:
// "GL_ARB_fragment_program" also occurs at the start of "GL_ARB_fragment_program_shadow", where
// the next character is '_', so the search moves on.
bool listsExtension(const char* list, std::string_view name) {
    if (list == nullptr) return false;
    std::string_view all(list);
    for (size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1)) {
        bool startOk = at == 0 || all[at - 1] == ' ';
        size_t end = at + name.size();
        bool endOk = end == all.size() || all[end] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

}  // namespace

CGcontext cgCreateContext() {
    auto* ctx = new _CGcontext();
    if (ctx == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(gLock);
    gContexts.insert(ctx);
    return ctx;
}

CGbool cgIsContext(CGcontext ctx) { return liveContext(ctx) ? CG_TRUE : CG_FALSE; }

// The erase settles whether ctx is live before anything is read through it, so a second destroy
// ends in fail. The programs leave gPrograms under the same lock, which makes their handles stale
// at once.
void cgDestroyContext(CGcontext ctx) {
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gContexts.erase(ctx) != 0) {
            for (_CGprogram* p : ctx->programs) {
                gPrograms.erase(p);
                delete p;
            }
            delete ctx;
            return;
        }
    }
    // Stands outside the block because fail takes gLock again.
    fail(CG_INVALID_CONTEXT_HANDLE_ERROR, "not a context");
}

void cgSetErrorCallback(CGerrorCallbackFunc func) {
    std::lock_guard<std::mutex> lock(gLock);
    gCallback = func;
}

// Reads and resets under one lock, so an error goes to one caller only. A newer error replaces one
// that was not fetched.
CGerror cgGetError() {
    std::lock_guard<std::mutex> lock(gLock);
    CGerror e = gError;
    gError = CG_NO_ERROR;
    return e;
}

const char* cgGetErrorString(CGerror error) {
    std::lock_guard<std::mutex> lock(gLock);
    // The recorded text fits only the error it was written for; any other code gets its bare name.
    if (error != CG_NO_ERROR && error == gTextError) return gText.c_str();
    return errorName(error);
}

CGbool cgGLIsProfileSupported(CGprofile profile) {
    {
        std::lock_guard<std::mutex> lock(gLock);
        // Added profiles are answered first and need no GL context.
        if (gAddedProfiles.count(profile) != 0) return CG_TRUE;
    }
    // Only the ARB profiles map to an extension, so CG_PROFILE_VP40 and CG_PROFILE_FP40 are
    // supported only when added.
    const char* extension = profile == CG_PROFILE_ARBVP1   ? "GL_ARB_vertex_program"
                            : profile == CG_PROFILE_ARBFP1 ? "GL_ARB_fragment_program"
                                                           : nullptr;
    if (extension == nullptr || glXGetCurrentContext() == nullptr) return CG_FALSE;
    return listsExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), extension) ? CG_TRUE
                                                                                                 : CG_FALSE;
}

// The first supported candidate wins. With nothing added and both ARB extensions listed,
// CG_GL_VERTEX passes over CG_PROFILE_VP40 and gives CG_PROFILE_ARBVP1.
CGprofile cgGLGetLatestProfile(CGGLenum profileClass) {
    CGprofile order[2];
    if (profileClass == CG_GL_VERTEX) {
        order[0] = CG_PROFILE_VP40;
        order[1] = CG_PROFILE_ARBVP1;
    } else if (profileClass == CG_GL_FRAGMENT) {
        order[0] = CG_PROFILE_FP40;
        order[1] = CG_PROFILE_ARBFP1;
    } else {
        return CG_PROFILE_UNKNOWN;
    }
    for (CGprofile p : order)
        if (cgGLIsProfileSupported(p)) return p;
    return CG_PROFILE_UNKNOWN;
}

// Does nothing: cgCreateProgram picks finished assembly out of the text, so there is no compile
// step for options to steer.
void cgGLSetOptimalOptions(CGprofile) {}

const char* cgGetProfileString(CGprofile profile) {
    switch (profile) {
        case CG_PROFILE_UNKNOWN: return "unknown";
        case CG_PROFILE_VP20: return "vp20";
        case CG_PROFILE_FP20: return "fp20";
        case CG_PROFILE_VP30: return "vp30";
        case CG_PROFILE_FP30: return "fp30";
        case CG_PROFILE_ARBVP1: return "arbvp1";
        case CG_PROFILE_FP40: return "fp40";
        case CG_PROFILE_ARBFP1: return "arbfp1";
        case CG_PROFILE_VP40: return "vp40";
    }
    return nullptr;
}

// Compiles nothing: it preprocesses the text and keeps the assembly program whose header fits the
// profile. Each refusal before the program is made goes through fail and returns null.
CGprogram cgCreateProgram(CGcontext ctx, CGenum type, const char* program, CGprofile profile, const char* entry,
                          const char** /*args*/) {
    if (!liveContext(ctx)) {
        fail(CG_INVALID_CONTEXT_HANDLE_ERROR, "not a context");
        return nullptr;
    }
    if (type != CG_SOURCE) {
        fail(CG_INVALID_ENUMERANT_ERROR, "programs are made from source text only");
        return nullptr;
    }
    // No entry name means "main".
    if (program == nullptr || (entry != nullptr && std::strcmp(entry, "main") != 0)) {
        fail(CG_INVALID_PARAMETER_ERROR, program == nullptr ? "no source text" : "the entry must be \"main\"");
        return nullptr;
    }
    const char* header = profile == CG_PROFILE_ARBVP1   ? "!!ARBvp1.0"
                         : profile == CG_PROFILE_ARBFP1 ? "!!ARBfp1.0"
                                                        : nullptr;
    // An added profile such as CG_PROFILE_VP40 passes cgGLIsProfileSupported but is still refused
    // here, having no header.
    if (header == nullptr) {
        fail(CG_INVALID_PROFILE_ERROR, "no programs for profile " + std::to_string(static_cast<int32_t>(profile)));
        return nullptr;
    }
    std::string text, kept;
    emu::cg::SourceError error;
    // findProgram runs only on text that preprocess accepted, and either one fills error. Dropped
    // lines stay as empty lines, so findProgram's line numbers fit the source too.
    if (!emu::cg::preprocess(program, &text, &error) || !emu::cg::findProgram(text, header, &kept, &error)) {
        fail(CG_COMPILER_ERROR, error.cause, error.line);
        return nullptr;
    }
    auto* p = new _CGprogram{ctx, std::move(kept)};
    if (p == nullptr) return nullptr;
    // The text is read without the lock. From here it is held until the program is in both lists,
    // so the context cannot go in between.
    std::lock_guard<std::mutex> lock(gLock);
    // The context may have gone while the text was read.
    if (gContexts.count(ctx) == 0) {
        delete p;
        return nullptr;
    }
    ctx->programs.push_back(p);
    gPrograms.insert(p);
    return p;
}

// Creation did all the work, so a live program counts as compiled.
CGbool cgIsProgramCompiled(CGprogram program) { return liveProgram(program) ? CG_TRUE : CG_FALSE; }

void cgCompileProgram(CGprogram program) {
    if (!liveProgram(program)) fail(CG_INVALID_PROGRAM_HANDLE_ERROR, "not a program");
}

const char* cgGetProgramString(CGprogram program, CGenum kind) {
    if (!liveProgram(program)) {
        fail(CG_INVALID_PROGRAM_HANDLE_ERROR, "not a program");
        return nullptr;
    }
    if (kind != CG_COMPILED_PROGRAM) {
        fail(CG_INVALID_ENUMERANT_ERROR, "only the compiled program is kept");
        return nullptr;
    }
    return program->text.c_str();
}

// The erase proves the handle before program->context is read. The program must also leave its
// context's list, or cgDestroyContext would delete it a second time.
void cgDestroyProgram(CGprogram program) {
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gPrograms.erase(program) != 0) {
            auto& list = program->context->programs;
            list.erase(std::remove(list.begin(), list.end(), program), list.end());
            delete program;
            return;
        }
    }
    fail(CG_INVALID_PROGRAM_HANDLE_ERROR, "not a program");
}

namespace emu::cg {

void addSupportedProfile(CGprofile profile) {
    std::lock_guard<std::mutex> lock(gLock);
    gAddedProfiles.insert(profile);
}

void clearSupportedProfiles() {
    std::lock_guard<std::mutex> lock(gLock);
    gAddedProfiles.clear();
}

int32_t contextCount() {
    std::lock_guard<std::mutex> lock(gLock);
    return static_cast<int32_t>(gContexts.size());
}

// Programs deleted along with their context have left the set too.
int32_t programCount() {
    std::lock_guard<std::mutex> lock(gLock);
    return static_cast<int32_t>(gPrograms.size());
}

}  // namespace emu::cg
