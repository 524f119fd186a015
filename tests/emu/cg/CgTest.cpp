// The shader runtime stand-in without a GL context: the preprocessor, the
// program finder, contexts, profiles, kept program texts, errors and the
// error callback.
#include <gtest/gtest.h>

#include <string>

#include "device/cg/Cg.h"
#include "emu/cg/CgControl.h"
#include "emu/cg/Preprocessor.h"

namespace {

// One row of the table below. A null cause means that output is compared in full; otherwise only
// the cause and the line are checked and output is ignored.
struct PreprocessCase {
    const char* what;
    std::string source;
    std::string output;  // when it succeeds
    const char* cause;   // null: succeeds; else a part of the cause
    int32_t line;
};

TEST(CgPreprocessor, DirectivesKeepOrDropLinesAndLineNumbersStay) {
    // Directives and dropped lines leave empty lines behind, so a line keeps its number in the
    // output. In "ifdef" the six source lines come out as six, with "yes" still the third. A
    // macro's value is judged where it is used: "1 $" passes as a definition and fails only in the
    // #if that names it. A name met inside its own value counts as 0, so A defined as !A is true.
    // For an #if left open, the error names the line of the group still open, not the end of the
    // text.
    const PreprocessCase cases[] = {
        {"text alone", "a\nb", "a\nb", nullptr, 0},
        {"ifdef", "#define A\n#ifdef A\nyes\n#else\nno\n#endif\n", "\n\nyes\n\n\n\n", nullptr, 0},
        {"ifndef", "#ifndef A\nyes\n#endif\n", "\nyes\n\n", nullptr, 0},
        {"undef", "#define A\n#undef A\n#ifdef A\nno\n#endif\n", "\n\n\n\n\n", nullptr, 0},
        {"value of a macro", "#define\tMODE_ARBVP1\t(1)\n#if MODE_ARBVP1\nv\n#endif\n", "\n\nv\n\n", nullptr, 0},
        {"value 0", "#define\tMODE_FP30\t(0)\n#if MODE_FP30\nf\n#else\ng\n#endif", "\n\n\n\ng\n", nullptr, 0},
        {"first true branch", "#if 0\na\n#elif 2 > 1\nb\n#elif 1\nc\n#else\nd\n#endif\n", "\n\n\nb\n\n\n\n\n\n",
         nullptr, 0},
        {"else after false branches", "#if 0\na\n#elif 0\nb\n#else\nc\n#endif\n", "\n\n\n\n\nc\n\n", nullptr, 0},
        {"nested in a skipped group", "#if 0\n#if 1\na\n#endif\nb\n#endif\nc", "\n\n\n\n\n\nc", nullptr, 0},
        {"nested in a taken group", "#if 1\n#if 0\na\n#else\nb\n#endif\n#endif", "\n\n\n\nb\n\n", nullptr, 0},
        {"skipped groups are not evaluated", "#if 0\n#if 1 +\n#endif\n#elif 1\nx\n#endif", "\n\n\n\nx\n", nullptr,
         0},
        {"defined both ways", "#define A 0\n#if defined(A) && defined A && !defined(B)\nx\n#endif",
         "\n\nx\n", nullptr, 0},
        {"unknown names are 0", "#if UNKNOWN == 0 && !UNKNOWN\nx\n#endif", "\nx\n", nullptr, 0},
        {"comparisons and parentheses", "#if (3 >= 3) && (2 <= 1 || 0x10 == 16) && -1 < 0 && 4 != 5\nx\n#endif",
         "\nx\n", nullptr, 0},
        {"names in names", "#define A B\n#define B 3\n#if A == 3\nx\n#endif", "\n\n\nx\n", nullptr, 0},
        {"plus between two is no operator", "#define A (A + 1)\n#if A\nx\n#endif", "", "bad expression", 2},
        {"a name inside itself is 0, compared", "#define A !A\n#if A\nx\n#endif", "\n\nx\n", nullptr, 0},
        {"comment lines and #var pass", "#var float4 a :  : c[0] : -1 : 1\n# comment\n#include x\n",
         "#var float4 a :  : c[0] : -1 : 1\n# comment\n#include x\n", nullptr, 0},
        {"blanks before the hash", "  \t#if 1\nx\n  #endif", "\nx\n", nullptr, 0},
        {"a line comment ends a directive", "#if 1 // always\nx\n#endif // done", "\nx\n", nullptr, 0},
        {"#endif alone", "a\n#endif\n", "", "#endif without #if", 2},
        {"#else alone", "#else\n", "", "#else without #if", 1},
        {"#elif alone", "#elif 1\n", "", "#elif without #if", 1},
        {"#else twice", "#if 1\n#else\n#else\n#endif", "", "#else after #else", 3},
        {"#elif after #else", "#if 1\n#else\n#elif 1\n#endif", "", "#elif after #else", 3},
        {"#if left open", "x\n#if 1\n#ifdef A\n#endif\n", "", "#if without #endif", 2},
        {"#if without expression", "#if\n#endif", "", "#if without an expression", 1},
        {"extra tokens", "#if 1 1\n#endif", "", "bad expression", 1},
        {"open parenthesis", "#if (1\n#endif", "", "bad expression", 1},
        {"bad character", "#if 1 @ 2\n#endif", "", "bad character", 1},
        {"bad number", "#if 0x\n#endif", "", "bad number", 1},
        {"ifdef without name", "#ifdef\n#endif", "", "#ifdef without a name", 1},
        {"ifdef with more", "#ifdef A B\n#endif", "", "#ifdef without a name", 1},
        {"define without name", "#define\n", "", "#define without a name", 1},
        {"define with arguments", "#define F(x) x\n", "", "macros with arguments", 1},
        {"bad value used", "#define A 1 $\n#if A\n#endif", "", "bad character", 2},
        {"bad value unused", "#define A 1 $\n#if 1\nx\n#endif", "\n\nx\n", nullptr, 0},
        {"text after #endif", "#if 1\n#endif x", "", "text after #endif", 2},
    };
    for (const PreprocessCase& c : cases) {
        // Names the row in each failure message, since all rows share the same expectations.
        SCOPED_TRACE(c.what);
        std::string out;
        emu::cg::SourceError error;
        bool ok = emu::cg::preprocess(c.source, &out, &error);
        if (c.cause == nullptr) {
            EXPECT_TRUE(ok) << error.cause << " at " << error.line;
            EXPECT_EQ(out, c.output);
        } else {
            EXPECT_FALSE(ok);
            // The row holds only a part of the cause, so the wording around it may change without
            // breaking the test.
            EXPECT_NE(error.cause.find(c.cause), std::string::npos) << error.cause;
            EXPECT_EQ(error.line, c.line);
        }
    }
}

TEST(CgPreprocessor, NestingAndRecursionAreBounded) {
    std::string deep;
    // One level more than allowed, with each #if on its own line, so the refusal falls on line
    // kMaxNesting + 1. The groups are never closed either, but the depth must be reported first.
    for (int i = 0; i < emu::cg::kMaxNesting + 1; ++i) deep += "#if 1\n";
    std::string out;
    emu::cg::SourceError error;
    EXPECT_FALSE(emu::cg::preprocess(deep, &out, &error));
    EXPECT_NE(error.cause.find("nested too deeply"), std::string::npos);
    EXPECT_EQ(error.line, emu::cg::kMaxNesting + 1);

    // Each name stands for two of the next: 2^40 tokens if nothing stopped it.
    std::string wide;
    // Defines N0 as "N1 N1", N1 as "N2 N2" and so on up to N39; N40 has no definition. Two values
    // side by side are a bad expression anyway, so what matters here is that the call comes back
    // at all. That is why only the refusal is checked and not its cause.
    for (int i = 0; i < 40; ++i) wide += "#define N" + std::to_string(i) + " N" + std::to_string(i + 1) + " N" +
                                         std::to_string(i + 1) + "\n";
    wide += "#if N0\n#endif\n";
    EXPECT_FALSE(emu::cg::preprocess(wide, &out, &error));

    // The 300 parentheses are balanced, so the expression itself is well formed and only the limit
    // on their depth can refuse it. The cause has to mention parentheses, which sets this apart
    // from the plain "bad expression" of an unclosed one.
    std::string parens = "#if " + std::string(300, '(') + "1" + std::string(300, ')') + "\n#endif\n";
    EXPECT_FALSE(emu::cg::preprocess(parens, &out, &error));
    EXPECT_NE(error.cause.find("parentheses"), std::string::npos);
}

// The header must be the first thing on its line apart from blanks, and END must stand alone on
// its line, so "x !!ARBvp1.0" is no header and "ENDING" ends nothing. Blanks before the header are
// cut, while blanks after it and around END are kept. The text stops after the first END line,
// with its line break if it has one.
TEST(CgProgramFinder, KeepsFromTheHeaderThroughEnd) {
    struct Case {
        const char* text;
        const char* header;
        const char* kept;  // null: not found
        const char* cause;
    } cases[] = {
        {"// x\n  !!ARBvp1.0  \nMOV a, b;\n  END \nafter\n", "!!ARBvp1.0", "!!ARBvp1.0  \nMOV a, b;\n  END \n",
         nullptr},
        {"!!ARBvp1.0\nEND", "!!ARBvp1.0", "!!ARBvp1.0\nEND", nullptr},
        {"!!ARBvp1.0\nENDING\nEND\nEND\n", "!!ARBvp1.0", "!!ARBvp1.0\nENDING\nEND\n", nullptr},
        {"!!ARBfp1.0\nEND\n", "!!ARBvp1.0", nullptr, "no !!ARBvp1.0 program"},
        {"x !!ARBvp1.0\nEND\n", "!!ARBvp1.0", nullptr, "no !!ARBvp1.0 program"},
        {"a\n!!ARBfp1.0\nMOV\n", "!!ARBfp1.0", nullptr, "!!ARBfp1.0 without END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        emu::cg::SourceError error;
        bool found = emu::cg::findProgram(c.text, c.header, &out, &error);
        // A row without kept text expects a refusal, so one column gives both the result and the
        // text.
        EXPECT_EQ(found, c.kept != nullptr);
        if (c.kept != nullptr) {
            EXPECT_EQ(out, c.kept);
        }
        if (c.cause != nullptr) {
            EXPECT_NE(error.cause.find(c.cause), std::string::npos) << error.cause;
        }
    }
}

// The error callback takes no arguments, so what it saw has to be passed to the tests through
// these globals. SetUp clears them before each test.
int g_callbacks = 0;
CGerror g_seen = CG_NO_ERROR;
std::string g_seenText;

void recordError() {
    ++g_callbacks;
    // Reading the error here also clears it, so after a refusal with this callback installed the
    // test must look at g_seen and not call cgGetError itself.
    g_seen = cgGetError();
    g_seenText = cgGetErrorString(g_seen);
}

// Gives each test a new context and a clean error state. The callback, the supported profiles and
// the pending error belong to the whole process and not to the context, so they have to be put
// back by hand.
class CgRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        g_callbacks = 0;
        g_seen = CG_NO_ERROR;
        g_seenText.clear();
        ctx = cgCreateContext();
        ASSERT_NE(ctx, nullptr);
        // Drops an error that may still be pending, so a later check for CG_NO_ERROR speaks only
        // of the test's own calls.
        cgGetError();
    }
    void TearDown() override {
        // The callback goes first so that nothing in the rest of the teardown can run it.
        cgSetErrorCallback(nullptr);
        // A test may have destroyed the context itself, and destroying it again would raise an
        // invalid handle error.
        if (cgIsContext(ctx)) cgDestroyContext(ctx);
        // SetUp does not clear the profiles, so the next test relies on this to start with none
        // supported.
        emu::cg::clearSupportedProfiles();
        cgGetError();
    }
    CGcontext ctx = nullptr;
};

// One text with two programs, as both profiles get the same source. The vertex program has an #if
// inside it, to show that directives are worked out within the kept part, and a #var line, which
// must pass through unchanged. The lines before the first header belong to neither program.
const char* const kSource =
    "#define\tMODE_CREATE_FROM_MEMORY\t(1)\n"
    "#define\tMODE_ARBVP1\t(1)\n"
    "//#version 0x20050712\n"
    "// an include file\n"
    "!!ARBvp1.0\n"
    "#var float4x4 mtxWorldViewProj :  : c[0], 4 : -1 : 1\n"
    "#if MODE_ARBVP1\n"
    "MOV result.position, vertex.attrib[0];\n"
    "#else\n"
    "MOV result.position, 0;\n"
    "#endif\n"
    "END\n"
    "!!ARBfp1.0\n"
    "MOV result.color, fragment.color;\n"
    "END\n";

TEST_F(CgRuntime, KeepsTheProgramOfTheProfileAfterItsDirectives) {
    // A compiler argument list ending in null; the expected text below shows that it changes
    // nothing in the kept program.
    const char* args[] = {"-DX", nullptr};
    CGprogram vp = cgCreateProgram(ctx, CG_SOURCE, kSource, CG_PROFILE_ARBVP1, "main", args);
    ASSERT_NE(vp, nullptr);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
    EXPECT_TRUE(cgIsProgramCompiled(vp));
    // The program already counts as compiled after creation. Compiling it again must leave the
    // text as it is.
    cgCompileProgram(vp);
    // The #if line leaves one empty line before the MOV. The #else, the dropped MOV and the #endif
    // leave three after it.
    EXPECT_STREQ(cgGetProgramString(vp, CG_COMPILED_PROGRAM),
                 "!!ARBvp1.0\n#var float4x4 mtxWorldViewProj :  : c[0], 4 : -1 : 1\n\n"
                 "MOV result.position, vertex.attrib[0];\n\n\n\nEND\n");
    CGprogram fp = cgCreateProgram(ctx, CG_SOURCE, kSource, CG_PROFILE_ARBFP1, "main", nullptr);
    ASSERT_NE(fp, nullptr);
    // The second program starts at its own header, with nothing of the vertex program before it.
    EXPECT_STREQ(cgGetProgramString(fp, CG_COMPILED_PROGRAM), "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n");
    EXPECT_EQ(emu::cg::programCount(), 2);

    // Only vp goes here. fp stays alive on purpose, so that destroying the context has a program
    // left to take with it.
    cgDestroyProgram(vp);
    EXPECT_FALSE(cgIsProgramCompiled(vp));
    EXPECT_EQ(emu::cg::programCount(), 1);
    // The context takes the rest with it.
    cgDestroyContext(ctx);
    EXPECT_FALSE(cgIsContext(ctx));
    EXPECT_EQ(emu::cg::programCount(), 0);
    // The fixture's context was the only one, so none is left. TearDown sees through cgIsContext
    // that it has nothing to destroy.
    EXPECT_EQ(emu::cg::contextCount(), 0);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

TEST_F(CgRuntime, RefusalsSetTheirErrorAndRunTheCallback) {
    struct Case {
        const char* what;
        CGcontext context;
        CGenum type;
        const char* text;
        CGprofile profile;
        const char* entry;
        CGerror error;
        // A part of the full error text. For compiler errors it covers the cause and, where there
        // is one, the line handed on from the preprocessor or the program finder.
        const char* text_part;
    };
    // A handle that was valid once, to show that a destroyed context is refused just like one that
    // never existed.
    CGcontext stale = cgCreateContext();
    cgDestroyContext(stale);
    // With VP40 marked as supported, its refusal below can't come from missing support. It shows
    // that a profile may be supported and still have no programs to create.
    emu::cg::addSupportedProfile(CG_PROFILE_VP40);
    const Case cases[] = {
        {"no such context", stale, CG_SOURCE, kSource, CG_PROFILE_ARBVP1, "main", CG_INVALID_CONTEXT_HANDLE_ERROR,
         "CG_INVALID_CONTEXT_HANDLE_ERROR"},
        {"not source", ctx, CG_COMPILED_PROGRAM, kSource, CG_PROFILE_ARBVP1, "main", CG_INVALID_ENUMERANT_ERROR,
         "source"},
        {"no text", ctx, CG_SOURCE, nullptr, CG_PROFILE_ARBVP1, "main", CG_INVALID_PARAMETER_ERROR, "no source"},
        {"another entry", ctx, CG_SOURCE, kSource, CG_PROFILE_ARBVP1, "vmain", CG_INVALID_PARAMETER_ERROR, "main"},
        {"a supported profile without programs", ctx, CG_SOURCE, kSource, CG_PROFILE_VP40, "main",
         CG_INVALID_PROFILE_ERROR, "7001"},
        {"profile 0", ctx, CG_SOURCE, kSource, CGprofile(0), "main", CG_INVALID_PROFILE_ERROR, "profile 0"},
        {"no program of the kind", ctx, CG_SOURCE, "!!ARBfp1.0\nEND\n", CG_PROFILE_ARBVP1, "main", CG_COMPILER_ERROR,
         "CG_COMPILER_ERROR: no !!ARBvp1.0 program"},
        {"a bad directive, with its line", ctx, CG_SOURCE, "!!ARBvp1.0\n#if\nEND\n#endif\n", CG_PROFILE_ARBVP1, "main",
         CG_COMPILER_ERROR, "CG_COMPILER_ERROR: line 2: #if without an expression"},
        {"unbalanced", ctx, CG_SOURCE, "#if 1\n!!ARBvp1.0\nEND\n", CG_PROFILE_ARBVP1, "main", CG_COMPILER_ERROR,
         "line 1: #if without #endif"},
    };
    cgSetErrorCallback(&recordError);
    int expectedCalls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cgCreateProgram(c.context, c.type, c.text, c.profile, c.entry, nullptr), nullptr);
        // Each refusal must run the callback exactly once, and before cgCreateProgram returns. The
        // count is raised per row, so a missing or a second call shows at the row that caused it.
        EXPECT_EQ(g_callbacks, ++expectedCalls);
        EXPECT_EQ(g_seen, c.error);
        EXPECT_NE(g_seenText.find(c.text_part), std::string::npos) << g_seenText;
    }
    // None of the refused calls may leave a program behind.
    EXPECT_EQ(emu::cg::programCount(), 0);

    // Without a callback the error waits for cgGetError, which clears it.
    cgSetErrorCallback(nullptr);
    // The null handle is refused with a null string. With the callback removed, its count stays
    // where the table left it.
    EXPECT_EQ(cgGetProgramString(nullptr, CG_COMPILED_PROGRAM), nullptr);
    EXPECT_EQ(g_callbacks, expectedCalls);
    CGerror e = cgGetError();
    EXPECT_EQ(e, CG_INVALID_PROGRAM_HANDLE_ERROR);
    // The detail after the colon can still be read once cgGetError has cleared the error itself.
    EXPECT_STREQ(cgGetErrorString(e), "CG_INVALID_PROGRAM_HANDLE_ERROR: not a program");
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
    // The detail goes only with the latest error. Compiler errors were raised in the table above,
    // but by now their code gives the bare name.
    EXPECT_STREQ(cgGetErrorString(CG_COMPILER_ERROR), "CG_COMPILER_ERROR");

    CGprogram vp = cgCreateProgram(ctx, CG_SOURCE, kSource, CG_PROFILE_ARBVP1, "main", nullptr);
    ASSERT_NE(vp, nullptr);
    // Only the compiled text can be asked for; the source is refused as an invalid enumerant,
    // although the program is valid.
    EXPECT_EQ(cgGetProgramString(vp, CG_SOURCE), nullptr);
    EXPECT_EQ(cgGetError(), CG_INVALID_ENUMERANT_ERROR);
    cgDestroyProgram(vp);
    // The second call gets a handle that is no longer a program. The first one raises nothing, so
    // the error read next comes from this one.
    cgDestroyProgram(vp);
    EXPECT_EQ(cgGetError(), CG_INVALID_PROGRAM_HANDLE_ERROR);
    cgDestroyContext(stale);
    EXPECT_EQ(cgGetError(), CG_INVALID_CONTEXT_HANDLE_ERROR);
}

TEST_F(CgRuntime, ProfilesNeedACurrentGlContextOrATestControl) {
    const CGprofile all[] = {CG_PROFILE_VP20,   CG_PROFILE_FP20, CG_PROFILE_VP30,   CG_PROFILE_FP30,
                             CG_PROFILE_ARBVP1, CG_PROFILE_FP40, CG_PROFILE_ARBFP1, CG_PROFILE_VP40};
    // No GL context is current in this test and no profile has been added, so not one of them is
    // supported.
    for (CGprofile p : all) EXPECT_FALSE(cgGLIsProfileSupported(p)) << p;
    emu::cg::addSupportedProfile(CG_PROFILE_FP30);
    // Going through the whole list shows that adding FP30 turns on that profile alone and not its
    // neighbours, such as VP30 or FP40.
    for (CGprofile p : all) EXPECT_EQ(cgGLIsProfileSupported(p), p == CG_PROFILE_FP30 ? CG_TRUE : CG_FALSE) << p;
    emu::cg::clearSupportedProfiles();
    EXPECT_FALSE(cgGLIsProfileSupported(CG_PROFILE_FP30));
}

TEST_F(CgRuntime, TheLatestProfileIsTheBestSupportedOfItsClass) {
    // With nothing supported, both classes answer with the unknown profile and not with a default.
    EXPECT_EQ(cgGLGetLatestProfile(CG_GL_VERTEX), CG_PROFILE_UNKNOWN);
    EXPECT_EQ(cgGLGetLatestProfile(CG_GL_FRAGMENT), CG_PROFILE_UNKNOWN);
    emu::cg::addSupportedProfile(CG_PROFILE_ARBVP1);
    emu::cg::addSupportedProfile(CG_PROFILE_ARBFP1);
    EXPECT_EQ(cgGLGetLatestProfile(CG_GL_VERTEX), CG_PROFILE_ARBVP1);
    EXPECT_EQ(cgGLGetLatestProfile(CG_GL_FRAGMENT), CG_PROFILE_ARBFP1);
    // FP40 is added after ARBFP1 and wins over it in the fragment class, while the vertex class
    // keeps its answer.
    emu::cg::addSupportedProfile(CG_PROFILE_FP40);
    EXPECT_EQ(cgGLGetLatestProfile(CG_GL_FRAGMENT), CG_PROFILE_FP40);
    EXPECT_EQ(cgGLGetLatestProfile(CG_GL_VERTEX), CG_PROFILE_ARBVP1);
    // A value that is neither the vertex nor the fragment class gets the unknown profile too, even
    // with profiles supported.
    EXPECT_EQ(cgGLGetLatestProfile(CGGLenum(7)), CG_PROFILE_UNKNOWN);
    // Only checked for raising no error.
    cgGLSetOptimalOptions(CG_PROFILE_FP40);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);

    EXPECT_STREQ(cgGetProfileString(CG_PROFILE_FP40), "fp40");
    EXPECT_STREQ(cgGetProfileString(CG_PROFILE_ARBVP1), "arbvp1");
    EXPECT_STREQ(cgGetProfileString(CG_PROFILE_ARBFP1), "arbfp1");
    // A number that is no profile has no name, and the answer is null rather than an empty string.
    EXPECT_EQ(cgGetProfileString(CGprofile(0)), nullptr);
}

}  // namespace
