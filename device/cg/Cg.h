// The shader compiler runtime and its GL binding, as far as the renderer
// calls it: contexts, profiles, programs created from source text, and the
// last error with an optional callback. There is no real runtime on this
// platform: the stand-in in emu/cg implements these calls. It offers the ARB
// assembly profiles only; a "compiled" program is the ARB program text that
// the source holds for the profile, after its preprocessor directives.
//
// Called from the main thread (the one with the GL context).
#pragma once

#include <cstdint>

struct _CGcontext;
struct _CGprogram;
typedef _CGcontext* CGcontext;
typedef _CGprogram* CGprogram;

typedef int32_t CGbool;
constexpr CGbool CG_FALSE = 0;
constexpr CGbool CG_TRUE = 1;

// 0 names no profile.
enum CGprofile : int32_t {
    CG_PROFILE_UNKNOWN = 6145,
    CG_PROFILE_VP20 = 6146,
    CG_PROFILE_FP20 = 6147,
    CG_PROFILE_VP30 = 6148,
    CG_PROFILE_FP30 = 6149,
    CG_PROFILE_ARBVP1 = 6150,
    CG_PROFILE_FP40 = 6151,
    CG_PROFILE_ARBFP1 = 7000,
    CG_PROFILE_VP40 = 7001,
};

enum CGenum : int32_t {
    CG_COMPILED_PROGRAM = 4106,
    CG_SOURCE = 4112,
};

// The GL binding's profile classes.
enum CGGLenum : int32_t {
    CG_GL_VERTEX = 8,
    CG_GL_FRAGMENT = 9,
};

enum CGerror : int32_t {
    CG_NO_ERROR = 0,
    CG_COMPILER_ERROR = 1,              // the text has no program for the profile, or a bad directive
    CG_INVALID_PARAMETER_ERROR = 2,     // a null text or an entry other than "main"
    CG_INVALID_PROFILE_ERROR = 3,       // a profile this runtime cannot compile for
    CG_INVALID_ENUMERANT_ERROR = 4,     // a source kind or string kind it does not know
    CG_INVALID_CONTEXT_HANDLE_ERROR = 5,
    CG_INVALID_PROGRAM_HANDLE_ERROR = 6,
};

typedef void (*CGerrorCallbackFunc)();

CGcontext cgCreateContext();
// True only for a context made by cgCreateContext and not destroyed yet.
CGbool cgIsContext(CGcontext ctx);
// Frees the context with every program made in it; an invalid handle is an
// error.
void cgDestroyContext(CGcontext ctx);

// Called after each failing call has set its error; null removes it.
void cgSetErrorCallback(CGerrorCallbackFunc func);
// The last error, which is cleared.
CGerror cgGetError();
// A text for the error: for the error set last, its cause and the source
// line it was found on; for any other, the error's name. Valid until the next
// failing call.
const char* cgGetErrorString(CGerror error);

// ARBVP1 when the current GL context lists "GL_ARB_vertex_program", ARBFP1
// with "GL_ARB_fragment_program"; nothing without a current context. Test
// controls may add profiles (emu/cg/CgControl.h).
CGbool cgGLIsProfileSupported(CGprofile profile);
// The best supported profile of the class: VP40 or FP40 when supported (a
// test control adds them), else ARBVP1 or ARBFP1; CG_PROFILE_UNKNOWN when
// there is none or the class is neither.
CGprofile cgGLGetLatestProfile(CGGLenum profileClass);
// The compiler options best for the profile: this runtime has none to set.
void cgGLSetOptimalOptions(CGprofile profile);
// The profile's name ("arbvp1", "arbfp1", "fp40", ...); null for a value
// that names no profile.
const char* cgGetProfileString(CGprofile profile);

// Source kind CG_SOURCE, entry "main" (or null, which means it), profile ARBVP1 or ARBFP1. The text is
// preprocessed (#define, #undef, #ifdef, #ifndef, #if, #elif, #else, #endif),
// then the program is the text from the "!!ARBvp1.0" (ARBVP1) or
// "!!ARBfp1.0" (ARBFP1) line through the next "END" line. The argument list
// is not read: the text carries its own definitions. Null and an error when
// anything does not fit.
CGprogram cgCreateProgram(CGcontext ctx, CGenum type, const char* program, CGprofile profile,
                          const char* entry, const char** args);
CGbool cgIsProgramCompiled(CGprogram program);
// Programs are compiled when created: nothing to do.
void cgCompileProgram(CGprogram program);
// CG_COMPILED_PROGRAM: the program text, valid until the program is
// destroyed. Null and an error for another kind or an invalid handle.
const char* cgGetProgramString(CGprogram program, CGenum kind);
void cgDestroyProgram(CGprogram program);
