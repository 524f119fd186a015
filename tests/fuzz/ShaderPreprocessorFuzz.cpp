// Fuzz target: shader source text through the runtime stand-in's
// preprocessor, its program finder and cgCreateProgram. Lines must keep
// their numbers, what is kept must come from the text, and a fault must
// name a line of the text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/cg/Cg.h"
#include "emu/cg/Preprocessor.h"

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

int32_t lines(std::string_view s) {
    int32_t n = 1;
    for (char c : s) n += c == '\n';
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string out;
    emu::cg::SourceError error;
    if (!emu::cg::preprocess(text, &out, &error)) {
        require(error.line >= 1 && error.line <= lines(text));
        return 0;
    }
    require(lines(out) == lines(text) && out.size() <= text.size());
    for (const char* header : {"!!ARBvp1.0", "!!ARBfp1.0"}) {
        std::string kept;
        emu::cg::SourceError e;
        if (emu::cg::findProgram(out, header, &kept, &e))
            require(kept.rfind(header, 0) == 0 && out.find(kept) != std::string::npos);
    }

    // The whole call on the text up to its first zero byte.
    static CGcontext ctx = cgCreateContext();
    std::string source(text.substr(0, text.find('\0')));
    for (CGprofile profile : {CG_PROFILE_ARBVP1, CG_PROFILE_ARBFP1}) {
        CGprogram p = cgCreateProgram(ctx, CG_SOURCE, source.c_str(), profile, "main", nullptr);
        if (p != nullptr) {
            require(cgGetProgramString(p, CG_COMPILED_PROGRAM) != nullptr);
            cgDestroyProgram(p);
        }
        cgGetError();
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back(
        "#define\tMODE_CREATE_FROM_MEMORY\t(1)\n#define\tMODE_GL\t\t\t(1)\n#define\tMODE_ARBVP1\t(1)\n"
        "#define\tMODE_FP30\t(0)\n//#version 0x20050712\n// include\n!!ARBvp1.0\n"
        "#var float3 _Input.Position : $vin.ATTR0 : ATTR0 : 0 : 1\n"
        "#var float4x4 mtxWorldViewProj :  : c[0], 4 : -1 : 1\n"
        "#if MODE_ARBVP1 && !defined(MODE_X) || (MODE_FP30 >= 0x1)\nMOV result.position, vertex.attrib[0];\n"
        "#elif MODE_GL\nMOV result.color, 0;\n#else\n#endif\nEND\n");
    seeds->push_back("#ifdef A\n#ifndef B\n#undef A\n#else\n!!ARBfp1.0\n#endif\n#endif\n!!ARBfp1.0\nEND\n");
    seeds->push_back("#define A B C\n#define B (A)\n#define C -B\n#if A == 0\nx\n#endif\n");
    seeds->push_back("#if (((1)) <= (2)) != 0 && defined A\n#elif\n#endif\n#else\n");
}
