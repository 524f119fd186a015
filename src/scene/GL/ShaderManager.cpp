/*
 * Builds the Cg shaders from source files and binds them to OpenGL for drawing. Starting up makes
 * the Cg context, picks a vertex and a fragment profile, compiles the default vertex and pixel
 * programs and then pairs them by name, so the pairs have to come last. A compile joins macro
 * lines, include files and the source into one text before Cg sees it. For drawing, a descriptor
 * is turned into a pair, whose two programs are bound before its constants are loaded. The
 * programs bound last and the first failure are kept in statics, apart from the tables that own
 * the shaders.
 */
#include "src/scene/GL/ShaderManager.h"

// Has to stand before the GL headers: glext.h declares functions such as glBindProgramARB when
// this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/scene/Debug.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/ShaderConstant.h"
#include "src/scene/Scene.h"

// The shaders bound last, not owned here. The load functions set them and clearShadowingShader()
// forgets them.
_sVertexShader* _sShaderManager::bk_pVertexShader = nullptr;
_sPixelShader* _sShaderManager::bk_pPixelShader = nullptr;
// What getVertexAttr() gave for the vertex shader loaded last; terminate() resets it because that
// shader is deleted there.
_sVertexShader::tag_VerrtexAttr* _sShaderManager::pVertexAttr = nullptr;

namespace {

struct ProfileName {
    CGprofile profile;
    const char* description;
};
// Serves the console message of choose() alone; the order of preference is in the two lists
// further down.
constexpr ProfileName kProfiles[] = {
    {CG_PROFILE_VP20, "CG_PROFILE_VP20 [ Vertex OpenGL NV2X Fragment program ]"},
    {CG_PROFILE_FP20, "CG_PROFILE_FP20 [ Fragment OpenGL NV2X Fragment program ]"},
    {CG_PROFILE_VP30, "CG_PROFILE_VP30 [ Vertex OpenGL NV30 Vertex program ]"},
    {CG_PROFILE_FP30, "CG_PROFILE_FP30 [ Fragment OpenGL NV30 Fragment program ]"},
    {CG_PROFILE_ARBVP1, "CG_PROFILE_ARBVP1 [ Vertex OpenGL ARB Vertex program ]"},
    {CG_PROFILE_FP40, "CG_PROFILE_FP40 [ Fragment OpenGL NV40 Fragment program ]"},
    {CG_PROFILE_ARBFP1, "CG_PROFILE_ARBFP1 [ Fragment OpenGL ARB Fragment program ]"},
    {CG_PROFILE_VP40, "CG_PROFILE_VP40 [ Vertex OpenGL NV40 Vertex program ]"},
};

const char* describe(CGprofile profile) {
    for (const ProfileName& p : kProfiles)
        if (p.profile == profile) return p.description;
    // An empty string and not null, since the result goes to a %s.
    return "";
}

// In order of preference. The first entry is also the one tried when no profile has been set yet.
constexpr CGprofile kVertexProfiles[] = {CG_PROFILE_VP40, CG_PROFILE_VP30, CG_PROFILE_VP20, CG_PROFILE_ARBVP1};
constexpr CGprofile kFragmentProfiles[] = {CG_PROFILE_FP40, CG_PROFILE_FP30, CG_PROFILE_FP20, CG_PROFILE_ARBFP1};

// Keeps a profile that is already set and supported, else takes the first supported one of the
// list. With *profile at 0 and VP40 and VP30 unsupported, the vertex list yields VP20. When
// nothing is supported *profile ends at 0, which stands for "none" throughout this code.
void choose(CGprofile* profile, const CGprofile (&order)[4], const char* found, const char* none) {
    if (*profile == 0) *profile = order[0];
    if (!cgGLIsProfileSupported(*profile)) {
        *profile = CGprofile(0);
        for (CGprofile p : order) {
            if (cgGLIsProfileSupported(p)) {
                *profile = p;
                break;
            }
        }
    }
    if (*profile != 0)
        _sDebug::putConsole(found, describe(*profile));
    else
        _sDebug::putConsole(none);
}

// One preamble line in its two values.
struct MacroLine {
    // A macro that is off is still defined, as (0), so its name has a value in the shader text
    // either way.
    const char* off;
    const char* on;
};
// The name is turned into text and joined with its neighbours: SHADER_MACRO(MODE_VP40) gives
// "#define\tMODE_VP40\t(0)\n" and the same line with (1).
#define SHADER_MACRO(name) {"#define\t" #name "\t(0)\n", "#define\t" #name "\t(1)\n"}
constexpr const char* kMacroHead[] = {"#define\tMODE_CREATE_FROM_MEMORY\t(1)\n", "#define\tMODE_GL\t\t\t(1)\n"};
// The values are indexes into kVertexMacro and bit numbers in the mask of putGroup(), so a new
// entry has to go to the same place in both. VS_NUMBER is the count and also means "no known
// profile" in getVertexShaderMacro().
enum : uint32_t { VS_1_1, VS_2_0, VS_2_X, VP40, VP30, VP20, ARBVP1, VS_NUMBER };
constexpr MacroLine kVertexMacro[VS_NUMBER] = {
    SHADER_MACRO(MODE_VS_1_1), SHADER_MACRO(MODE_VS_2_0), SHADER_MACRO(MODE_VS_2_X), SHADER_MACRO(MODE_VP40),
    SHADER_MACRO(MODE_VP30),   SHADER_MACRO(MODE_VP20),   SHADER_MACRO(MODE_ARBVP1),
};
// Same order as kPixelMacro, for the same reason: FP30 is 6 here and its line is entry 6 there.
enum : uint32_t { PS_1_1, PS_1_2, PS_1_3, PS_2_0, PS_2_X, FP40, FP30, FP20, ARBFP1, PS_NUMBER };
constexpr MacroLine kPixelMacro[PS_NUMBER] = {
    SHADER_MACRO(MODE_PS_1_1), SHADER_MACRO(MODE_PS_1_2), SHADER_MACRO(MODE_PS_1_3),
    SHADER_MACRO(MODE_PS_2_0), SHADER_MACRO(MODE_PS_2_X), SHADER_MACRO(MODE_FP40),
    SHADER_MACRO(MODE_FP30),   SHADER_MACRO(MODE_FP20),   SHADER_MACRO(MODE_ARBFP1),
};
#undef SHADER_MACRO
// The longest list: 2 head lines, 7 vertex lines, 9 pixel lines and the closing null, 19 entries.
constexpr uint32_t kMacroListSize = 2 + VS_NUMBER + PS_NUMBER + 1;

// Handed out by the macro getters and filled anew by each call, so an earlier result changes with
// the next one. The entries point to string literals and need no release.
const char* g_vertexMacro[kMacroListSize];
const char* g_pixelMacro[kMacroListSize];

// The group's lines from entry `at` on, those of the mask's bits at (1);
// answers the next free entry.
template <size_t N>
uint32_t putGroup(const char** list, uint32_t at, const MacroLine (&group)[N], uint64_t onMask) {
    // Bit i belongs to line i: the mask 1 << 3 on the vertex group puts MODE_VP40 at (1), the six
    // others at (0), and the answer is at + 7.
    for (uint32_t i = 0; i < N; ++i) list[at++] = (onMask >> i) & 1 ? group[i].on : group[i].off;
    return at;
}

// The name is the key for later lookups; the file is relative to the vs or ps directory of the
// shader root.
struct DefaultProgram {
    const char* name;
    const char* file;
};
// The size comes from the class: an entry too many does not compile, while one too few leaves a
// null name and file at the end, so the constant has to change with the list.
constexpr DefaultProgram kDefaultVertexShaders[_sShaderManager::kDefaultVertexShaderNumber] = {
    {"vs", "vs.cg"},
    {"vs_C", "vs_C.cg"},
    {"vs_L", "vs_L.cg"},
    {"vs_T", "vs_T.cg"},
    {"vs_T2", "vs_T2.cg"},
    {"vs_C_T", "vs_C_T.cg"},
    {"vs_C_T2", "vs_C_T2.cg"},
    {"vs_L_C", "vs_L_C.cg"},
    {"vs_L_T", "vs_L_T.cg"},
    {"vs_L_T2", "vs_L_T2.cg"},
    {"vs_L_C_T", "vs_L_C_T.cg"},
    {"vs_L_C_T2", "vs_L_C_T2.cg"},
    {"vs_L_W2", "vs_L_W2.cg"},
    {"vs_L_W4", "vs_L_W4.cg"},
    {"vs_L_T_W2", "vs_L_T_W2.cg"},
    {"vs_L_T_W4", "vs_L_T_W4.cg"},
    {"vs_L_B_T", "vs_L_B_T.cg"},
    {"vs_L_B_T2", "vs_L_B_T2.cg"},
    {"vs_L_B_T_W2", "vs_L_B_T_W2.cg"},
    {"vs_L_B_T_W4", "vs_L_B_T_W4.cg"},
};
constexpr DefaultProgram kDefaultPixelShaders[_sShaderManager::kDefaultPixelShaderNumber] = {
    {"ps_C", "ps_C.cg"}, {"ps_C_T", "ps_C_T.cg"}, {"ps_C_T2", "ps_C_T2.cg"},
    {"ps_N_T", "ps_N_T.cg"}, {"ps_N_T2", "ps_N_T2.cg"},
};
struct DefaultShader {
    const char* name;
    const char* vertex;
    const char* pixel;
};
// Both program names have to occur in the two tables above, as setDefaultShader() stops at the
// first pair it cannot resolve. Several pairs share a pixel program, for example "s", "s_C" and
// "s_L" all use "ps_C".
constexpr DefaultShader kDefaultShaders[_sShaderManager::kDefaultShaderNumber] = {
    {"s", "vs", "ps_C"},
    {"s_C", "vs_C", "ps_C"},
    {"s_L", "vs_L", "ps_C"},
    {"s_T", "vs_T", "ps_C_T"},
    {"s_T2", "vs_T2", "ps_C_T2"},
    {"s_L_C", "vs_L_C", "ps_C"},
    {"s_C_T", "vs_C_T", "ps_C_T"},
    {"s_C_T2", "vs_C_T2", "ps_C_T2"},
    {"s_L_T", "vs_L_T", "ps_C_T"},
    {"s_L_T2", "vs_L_T2", "ps_C_T2"},
    {"s_L_C_T", "vs_L_C_T", "ps_C_T"},
    {"s_L_C_T2", "vs_L_C_T2", "ps_C_T2"},
    {"s_L_W2", "vs_L_W2", "ps_C"},
    {"s_L_W4", "vs_L_W4", "ps_C"},
    {"s_L_T_W2", "vs_L_T_W2", "ps_C_T"},
    {"s_L_T_W4", "vs_L_T_W4", "ps_C_T"},
    {"s_L_B_T", "vs_L_B_T", "ps_N_T"},
    {"s_L_B_T2", "vs_L_B_T2", "ps_N_T2"},
    {"s_L_B_T_W2", "vs_L_B_T_W2", "ps_N_T"},
    {"s_L_B_T_W4", "vs_L_B_T_W4", "ps_N_T"},
};
// Joined in this order ahead of the shader source. compileShader() looks for the version line at
// the start of the first file, so that one has to stay in front. The null ends the list.
const char* kIncludeFiles[] = {"qv_shd_base.cg",  "qv_shd_vsout.cg", "qv_shd_vsin.cg", "qv_shd_lgt.cg",
                               "qv_shd_tex.cg",   "qv_shd_trans.cg", "qv_shd_fog.cg",  nullptr};

struct Descriptor {
    uint32_t descriptor;
    const char* shader;
};
// Read off the entries, 0x100 and 0x200 both lead to an L shader, 0x400 to C, 0x10000 to T,
// 0x20000 to T2, 0x08 to W2, 0x10 to W4 and 0x100000 to B. The whole value has to match, so an
// unlisted combination such as 0x000412 finds nothing.
constexpr Descriptor kDescriptors[] = {
    {0x000002, "s"},          {0x000402, "s_C"},        {0x000102, "s_L"},        {0x000202, "s_L"},
    {0x000502, "s_L_C"},      {0x000602, "s_L_C"},      {0x00010A, "s_L_W2"},     {0x00020A, "s_L_W2"},
    {0x000112, "s_L_W4"},     {0x000212, "s_L_W4"},     {0x010002, "s_T"},        {0x020002, "s_T2"},
    {0x010402, "s_C_T"},      {0x020402, "s_C_T2"},     {0x010102, "s_L_T"},      {0x010202, "s_L_T"},
    {0x020102, "s_L_T2"},     {0x020202, "s_L_T2"},     {0x010502, "s_L_C_T"},    {0x010602, "s_L_C_T"},
    {0x020502, "s_L_C_T2"},   {0x020602, "s_L_C_T2"},   {0x01010A, "s_L_T_W2"},   {0x01020A, "s_L_T_W2"},
    {0x21010A, "s_L_T_W2"},   {0x21020A, "s_L_T_W2"},   {0x010112, "s_L_T_W4"},   {0x010212, "s_L_T_W4"},
    {0x210112, "s_L_T_W4"},   {0x210212, "s_L_T_W4"},   {0x110102, "s_L_B_T"},    {0x110202, "s_L_B_T"},
    {0x120102, "s_L_B_T2"},   {0x120202, "s_L_B_T2"},   {0x11010A, "s_L_B_T_W2"}, {0x11020A, "s_L_B_T_W2"},
    {0x110112, "s_L_B_T_W4"}, {0x110212, "s_L_B_T_W4"},
};

// First match from slot 0, exact comparison.
template <typename T>
T* findByName(T* const* table, uint32_t count, const char* name) {
    // strcmp() must not get a null name; a caller may pass one and simply finds nothing.
    if (name == nullptr) return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (table[i] != nullptr && std::strcmp(table[i]->getName(), name) == 0) return table[i];
    return nullptr;
}

// The first failure since the manager's start, for the one line a program
// says when its shaders cannot start.
std::string g_failure;

void noteFailure(const char* format, ...) {
    // Later notes are dropped, so callers may add a general message after a precise one without
    // losing the precise one.
    if (!g_failure.empty()) return;
    // A message longer than the buffer is cut by vsnprintf(), which still ends it with a null.
    char line[3 * _sShaderManager::kShaderFilePathSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    g_failure = line;
}

// Where the sources were looked for, when the data root is not named.
const char* rootHint() {
    const char* root = std::getenv("KIV_DIR");
    if (root == nullptr) return " (KIV_DIR is not set)";
    if (*root == '\0') return " (KIV_DIR is empty)";
    // The same limit as in getShaderFilePath(), which leaves the root empty in this case.
    if (std::strlen(root) >= _sShaderManager::kShaderFilePathSize) return " (KIV_DIR is too long)";
    return "";
}

// Appends a whole file to the text; false when it cannot be read or does
// not fit (the terminator included), with the failure noted under `kind`.
bool appendFile(const char* kind, const char* path, char* text, uint32_t* used, uint32_t capacity) {
    // Binary mode, so that the size from ftell() equals the number of bytes fread() delivers.
    FILE* fp = std::fopen(path, "rb");
    if (fp == nullptr) {
        // Looked at before any other library call can change errno. A missing file gets the hint
        // about the root, because an unset root makes the path wrong as well.
        if (errno == ENOENT)
            noteFailure("the shader %s \"%s\" is missing%s", kind, path, rootHint());
        else
            noteFailure("the shader %s \"%s\" cannot be opened: %s", kind, path, std::strerror(errno));
        return false;
    }
    bool ok = false;
    if (std::fseek(fp, 0, SEEK_END) == 0) {
        long size = std::ftell(fp);
        // A negative size, the failure of ftell(), is sorted out before the cast. The strict
        // comparison keeps a byte for the terminator: with a capacity of 100 and 40 used, 59 bytes
        // fit and 60 do not. The subtraction cannot wrap, as used stays below the capacity.
        if (size >= 0 && static_cast<unsigned long>(size) < capacity - *used && std::fseek(fp, 0, SEEK_SET) == 0 &&
            std::fread(text + *used, 1, static_cast<size_t>(size), fp) == static_cast<size_t>(size)) {
            *used += static_cast<uint32_t>(size);
            text[*used] = '\0';
            ok = true;
        } else if (size >= 0 && static_cast<unsigned long>(size) >= capacity - *used) {
            noteFailure("the shader %s \"%s\" is too large (%ld bytes)", kind, path, size);
        }
    }
    // After a file that is too large this note has no effect, since the first one stands.
    if (!ok) noteFailure("the shader %s \"%s\" cannot be read", kind, path);
    std::fclose(fp);
    return ok;
}

bool appendText(const char* s, char* text, uint32_t* used, uint32_t capacity) {
    size_t n = std::strlen(s);
    // Same room for the terminator as in appendFile(). On false the text and the count are
    // unchanged.
    if (n >= capacity - *used) return false;
    std::memcpy(text + *used, s, n);
    *used += static_cast<uint32_t>(n);
    text[*used] = '\0';
    return true;
}

// The compiler input of a failed compile, behind a header naming the source.
void writeErrorFile(const char* path, const char* text, uint32_t size) {
    // Written to the working directory, replacing the file of an earlier failure, so the last
    // failed compile is the one found there.
    FILE* fp = std::fopen("err.cg", "wb");
    if (fp == nullptr) {
        _sDebug::putConsole("[_sShaderManager] err: can not open [err.cg].");
        return;
    }
    const std::string stars = "// " + std::string(71, '*') + " \n";
    std::fputs(stars.c_str(), fp);
    // An empty string with a width prints blanks. 2 + 17 + 34 + 22 gives 75 columns, the same as
    // the star line with 3 + 71 + 1.
    std::fprintf(fp, "//%17sThis file was generated by zaRUR2.%22s\n", "", "");
    std::fprintf(fp, "//%73s\n", "");
    std::fprintf(fp, "//   orig src: %s \n", path);
    std::fputs(stars.c_str(), fp);
    std::fputs("\n\n", fp);
    // Includes the macro lines and the include files, so line numbers in this file are those of
    // the joined text and not of the original source.
    std::fwrite(text, 1, size, fp);
    std::fclose(fp);
    _sDebug::putConsole("[_sShaderManager] err: can not compile [err.cg].");
}

// What adding a vertex or a pixel shader shares: compile, then replace the
// program of the shader of that name or append a new shader.
template <typename Shader, size_t N>
bool addProgram(_sShaderManager* manager, Shader* (&table)[N], uint32_t* count, const char* name, const char* path,
                const char** macros, const char* includeDirectory, const char** includeFiles, CGprofile profile) {
    Shader* existing = findByName<Shader>(table, *count, name);
    // A full table refuses new names but still lets a known one be replaced. Testing before the
    // compile means there is no program to release here.
    if (existing == nullptr && *count >= N) return false;
    CGprogram program = nullptr;
    // A failed compile returns before the existing shader is touched, so it keeps its old program.
    if (!manager->compileShader(path, "main", macros, includeDirectory, includeFiles, &profile, &program))
        return false;
    if (existing != nullptr) {
        // The shader object stays and just its program changes, so pairs that point to it remain
        // valid and pick up the new program.
        existing->destroy();
        existing->setProgram(program);
        return existing->initialize();
    }
    // The identifier is the slot the shader is about to take, which is what lets the ByID getters
    // index the table directly.
    Shader* shader = new Shader(static_cast<int32_t>(*count), name, program);
    if (shader == nullptr) {
        cgDestroyProgram(program);
        return false;
    }
    // Entered before initialize() runs, so the table owns the shader, and terminate() frees it,
    // even if that call fails.
    table[(*count)++] = shader;
    return shader->initialize();
}

}  // namespace

// The base class accepts and ignores values: the setters report success, the lookup finds nothing
// and loading has no effect.
bool _sShaderManagerBase::setInt(const char*, const int32_t*) { return true; }
bool _sShaderManagerBase::setFloat(const char*, const float*) { return true; }
bool _sShaderManagerBase::setVector(const char*, const _sSerial::_sVector4d*) { return true; }
bool _sShaderManagerBase::setMatrix34(const char*, const _sSerial::_sMatrix34*) { return true; }
bool _sShaderManagerBase::setMatrix44(const char*, const _sSerial::_sMatrix44*) { return true; }
_sShader* _sShaderManagerBase::getShaderByDesc(uint32_t) { return nullptr; }
void _sShaderManagerBase::loadShader(const _sShader*) {}

_sShaderManager::_sShaderManager() {
    for (auto& s : vertexShaderTable) s = nullptr;
    for (auto& s : pixelShaderTable) s = nullptr;
    for (auto& s : shaderTable) s = nullptr;
    // Freed by terminate(), not by the destructor.
    shaderConstant = new _sShaderConstant();
}

// Releases nothing itself; the shaders, the constants and the Cg context go in terminate(), which
// has to be called beforehand.
_sShaderManager::~_sShaderManager() {}

const char* _sShaderManager::getStartFailure() {
    // The general text covers failures that leave no note, such as a full table. The pointer
    // otherwise leads into g_failure and holds until the next initialize() or noted failure.
    return g_failure.empty() ? "the shaders could not be made" : g_failure.c_str();
}

bool _sShaderManager::initialize() {
    // A failure from an earlier start would otherwise block the notes of this one.
    g_failure.clear();
    // A context that is still valid is used again.
    if (!cgIsContext(context)) context = cgCreateContext();
    cgSetErrorCallback(&sCgErrorCallbackFunc);
    chooseProfile();
    // Stops at the first step that fails. The pairs need both program tables filled, hence the
    // order.
    return setDefaultVertexShader() && setDefaultPixelShader() && setDefaultShader();
}

// Shaders go before the context, because cgDestroyContext() destroys the programs in it and their
// handles would be dead by then.
void _sShaderManager::terminate() {
    for (uint32_t i = 0; i < vertexShaderNumber && i < kVertexShaderMax; ++i) {
        if (vertexShaderTable[i] == nullptr) continue;
        vertexShaderTable[i]->destroy();
        delete vertexShaderTable[i];
        vertexShaderTable[i] = nullptr;
    }
    for (uint32_t i = 0; i < pixelShaderNumber && i < kPixelShaderMax; ++i) {
        if (pixelShaderTable[i] == nullptr) continue;
        pixelShaderTable[i]->destroy();
        delete pixelShaderTable[i];
        pixelShaderTable[i] = nullptr;
    }
    for (uint32_t i = 0; i < shaderNumber && i < kShaderMax; ++i) {
        delete shaderTable[i];
        shaderTable[i] = nullptr;
    }
    delete shaderConstant;
    shaderConstant = nullptr;
    if (cgIsContext(context)) cgDestroyContext(context);
    // With null here a later initialize() makes a new context.
    context = nullptr;
    // The shaders bound last are gone with the tables.
    clearShadowingShader();
    pVertexAttr = nullptr;
}

// Has to run before the macro getters and the default shaders, which read the two profiles. The
// support test asks the GL, so a GL context has to be current.
void _sShaderManager::chooseProfile() {
    choose(&vertexProfile, kVertexProfiles, "msg: Cg vertex profile = [%s].", "err: can nof find vertex profile.");
    choose(&fragmentProfile, kFragmentProfiles, "msg: Cg fragment profile = [%s].",
           "err: can nof find fragment profile.");
}

// Answers a static buffer that the next call overwrites. It is empty when KIV_DIR is unset or too
// long; the paths built from it then start at "/shader/Cg/".
const char* _sShaderManager::getShaderFilePath() {
    static char path[kShaderFilePathSize];
    const char* root = std::getenv("KIV_DIR");
    path[0] = '\0';
    if (root == nullptr) {
        _sDebug::putConsole("[_sShaderManager] msg: getShaderFilePath() can not find env[KIV_DIR]");
    } else if (std::strlen(root) >= sizeof(path)) {
        _sDebug::putConsole("[_sShaderManager] err: getShaderFilePath() env[KIV_DIR] is too long");
    } else {
        // The + 1 copies the terminator too, which fits because the length was found to be below
        // the buffer size.
        std::memcpy(path, root, std::strlen(root) + 1);
    }
    return path;
}

// With VP40 the list is the 2 head lines, 7 vertex lines with MODE_VP40 at (1), 9 pixel lines at
// (0) and the null at index 18.
const char** _sShaderManager::getVertexShaderMacro() const {
    uint32_t at = 0;
    for (const char* line : kMacroHead) g_vertexMacro[at++] = line;
    uint32_t on = vertexProfile == CG_PROFILE_VP40     ? VP40
                  : vertexProfile == CG_PROFILE_VP30   ? VP30
                  : vertexProfile == CG_PROFILE_VP20   ? VP20
                  : vertexProfile == CG_PROFILE_ARBVP1 ? ARBVP1
                                                       : VS_NUMBER;
    // Without a known profile the vertex lines are left out altogether, not put at (0), and the
    // null lands at index 11.
    if (on != VS_NUMBER) at = putGroup(g_vertexMacro, at, kVertexMacro, uint64_t{1} << on);
    at = putGroup(g_vertexMacro, at, kPixelMacro, 0);
    g_vertexMacro[at] = nullptr;
    return g_vertexMacro;
}

// Mirrors the vertex list: the vertex lines come first, all at (0), and the pixel lines follow.
const char** _sShaderManager::getPixelShaderMacro() const {
    uint32_t at = 0;
    for (const char* line : kMacroHead) g_pixelMacro[at++] = line;
    at = putGroup(g_pixelMacro, at, kVertexMacro, 0);
    // FP30 is the one profile that switches on two lines, MODE_FP30 and MODE_PS_1_2: bits 6 and 1,
    // a mask of 0x42.
    uint64_t on = fragmentProfile == CG_PROFILE_FP40     ? uint64_t{1} << FP40
                  : fragmentProfile == CG_PROFILE_FP30   ? (uint64_t{1} << FP30) | (uint64_t{1} << PS_1_2)
                  : fragmentProfile == CG_PROFILE_FP20   ? uint64_t{1} << FP20
                  : fragmentProfile == CG_PROFILE_ARBFP1 ? uint64_t{1} << ARBFP1
                                                         : 0;
    if (on != 0) at = putGroup(g_pixelMacro, at, kPixelMacro, on);
    g_pixelMacro[at] = nullptr;
    return g_pixelMacro;
}

bool _sShaderManager::setDefaultVertexShader() {
    const char* root = getShaderFilePath();
    const char** macros = getVertexShaderMacro();
    // The root is shorter than kShaderFilePathSize; the extra 64 bytes hold the fixed directory
    // part, and in the path below the file name too.
    char includeDirectory[kShaderFilePathSize + 64];
    std::snprintf(includeDirectory, sizeof(includeDirectory), "%s/shader/Cg/inc/", root);
    for (const DefaultProgram& p : kDefaultVertexShaders) {
        char path[kShaderFilePathSize + 64];
        std::snprintf(path, sizeof(path), "%s/shader/Cg/vs/%s", root, p.file);
        // Profile 0 selects the one chosen for the manager. The first failure ends the loop, and
        // shaders added before it stay in the table.
        if (!addVertexShader(p.name, path, macros, includeDirectory, kIncludeFiles, CGprofile(0))) return false;
    }
    return true;
}

// Same steps as for the vertex shaders, with the pixel macros and the ps directory; the include
// files are shared.
bool _sShaderManager::setDefaultPixelShader() {
    const char* root = getShaderFilePath();
    const char** macros = getPixelShaderMacro();
    char includeDirectory[kShaderFilePathSize + 64];
    std::snprintf(includeDirectory, sizeof(includeDirectory), "%s/shader/Cg/inc/", root);
    for (const DefaultProgram& p : kDefaultPixelShaders) {
        char path[kShaderFilePathSize + 64];
        std::snprintf(path, sizeof(path), "%s/shader/Cg/ps/%s", root, p.file);
        if (!addPixelShader(p.name, path, macros, includeDirectory, kIncludeFiles, CGprofile(0))) return false;
    }
    return true;
}

bool _sShaderManager::setDefaultShader() {
    for (const DefaultShader& s : kDefaultShaders)
        if (!addShader(s.name, s.vertex, s.pixel)) return false;
    return true;
}

// Adding a known name again compiles the source anew and swaps the program in place. A profile of
// 0 means the manager's vertexProfile.
bool _sShaderManager::addVertexShader(const char* name, const char* path, const char** macros,
                                      const char* includeDirectory, const char** includeFiles, CGprofile profile) {
    _sDebug::putConsole("[_sShaderManager] addVertexShader(%s:%s) start.", name, path);
    if (!addProgram(this, vertexShaderTable, &vertexShaderNumber, name, path, macros, includeDirectory,
                    includeFiles, profile != 0 ? profile : vertexProfile)) {
        // Also printed when the table is full or the shader's initialize() fails, not just after a
        // compile error.
        _sDebug::putConsole("[_sShaderManager] err: addVertexShader() can not compile vertex shader.[%s]", path);
        return false;
    }
    _sDebug::putConsole("[_sShaderManager] addVertexShader(%s:%s) finish.", name, path);
    return true;
}

// The counterpart for pixel shaders: 0 stands for fragmentProfile, and a known name gets its
// program replaced.
bool _sShaderManager::addPixelShader(const char* name, const char* path, const char** macros,
                                     const char* includeDirectory, const char** includeFiles, CGprofile profile) {
    _sDebug::putConsole("[_sShaderManager] addPixelShader(%s:%s) start.", name, path);
    if (!addProgram(this, pixelShaderTable, &pixelShaderNumber, name, path, macros, includeDirectory, includeFiles,
                    profile != 0 ? profile : fragmentProfile)) {
        _sDebug::putConsole("[_sShaderManager] err: addPixelShader can not compile pixel shader.[%s]", path);
        return false;
    }
    _sDebug::putConsole("[_sShaderManager] addPixelShader(%s:%s) finish.", name, path);
    return true;
}

// Pairs two shaders already in the tables. Both are looked up before anything changes, so an
// unknown name leaves an existing pair as it was.
bool _sShaderManager::addShader(const char* name, const char* vertexShaderName, const char* pixelShaderName) {
    _sVertexShader* vs = getVertexShaderByName(vertexShaderName);
    if (vs == nullptr) {
        _sDebug::putConsole("[_sShaderManager] err: addShader() can not find VS[%s]", vertexShaderName);
        return false;
    }
    _sPixelShader* ps = getPixelShaderByName(pixelShaderName);
    if (ps == nullptr) {
        _sDebug::putConsole("[_sShaderManager] err: addShader() can not find PS[%s]", pixelShaderName);
        return false;
    }
    // An existing pair is updated in place, so pointers to it and its identifier stay good, and
    // this works with a full table too.
    if (_sShader* existing = getShaderByName(name)) {
        existing->setVertexShader(vs);
        existing->setPixelShader(ps);
        _sDebug::putConsole("[_sShaderManager] msg: addShader() update shader[%s]", name);
        return true;
    }
    if (shaderNumber >= kShaderMax) return false;
    _sShader* shader = new _sShader(shaderNumber, name, vs, ps);
    if (shader == nullptr) return false;
    shaderTable[shaderNumber++] = shader;
    return true;
}

// Joins macros, includes and source into one text and compiles it. On success *program belongs to
// the caller; it is left untouched if the text cannot be assembled and set to null if the program
// cannot be created. The macro list serves twice, pasted into the text and passed to Cg as
// arguments, and needs its closing null for both.
bool _sShaderManager::compileShader(const char* path, const char* entry, const char** macros,
                                    const char* includeDirectory, const char** includeFiles, CGprofile* profile,
                                    CGprogram* program) {
    char* text = new char[kSourceBufferSize];
    if (text == nullptr) return false;
    uint32_t used = 0;
    text[0] = '\0';
    bool ok = true;
    for (const char** m = macros; ok && m != nullptr && *m != nullptr; ++m)
        ok = appendText(*m, text, &used, kSourceBufferSize);
    // Marks where the first include begins, behind the macro lines, for the version test.
    const uint32_t includesStart = used;
    for (const char** f = includeFiles; ok && f != nullptr && *f != nullptr; ++f) {
        char includePath[2 * kShaderFilePathSize];
        int n = std::snprintf(includePath, sizeof(includePath), "%s%s", includeDirectory, *f);
        ok = n >= 0 && static_cast<size_t>(n) < sizeof(includePath) &&
             appendFile("include", includePath, text, &used, kSourceBufferSize);
    }
    // 10 is the length of "//#version". Without includes the text is empty at this place and
    // nothing matches.
    if (ok && std::strncmp(text + includesStart, "//#version", 10) == 0) {
        const char* v = text + includesStart + 10;
        while (*v == ' ' || *v == '\t') ++v;
        // Read as hexadecimal with or without 0x, so "120" gives 0x120. Text without digits gives
        // 0, which is accepted like a missing version line.
        unsigned long version = std::strtoul(v, nullptr, 16);
        if (version != 0 && version != kShaderVersion) {
            _sDebug::putConsole("err: shader version is not match. [lib=%x] [shader=%x]",
                                static_cast<unsigned>(kShaderVersion), static_cast<unsigned>(version));
            noteFailure("the shader include \"%s%s\" is version %lx, not %lx", includeDirectory,
                        includeFiles != nullptr && includeFiles[0] != nullptr ? includeFiles[0] : "", version,
                        kShaderVersion);
            ok = false;
        }
    }
    // The source comes last, so that it can use what the includes define.
    ok = ok && path != nullptr && appendFile("source", path, text, &used, kSourceBufferSize);
    if (!ok) {
        delete[] text;
        return false;
    }

    // The callback would call cgGetError(), which also clears the error, and the query after a
    // failed compile would then find none.
    cgSetErrorCallback(nullptr);
    CGprogram created = cgCreateProgram(context, CG_SOURCE, text, *profile, entry, macros);
    // Whether cgCreateProgram() compiles at once depends on the context's compile mode; this
    // covers the case where it did not.
    if (created != nullptr && !cgIsProgramCompiled(created)) cgCompileProgram(created);
    if (created == nullptr) {
        CGerror error = cgGetError();
        noteFailure("the shader source \"%s\" failed to compile: %s", path, cgGetErrorString(error));
        // Needs the text, so it has to come before the buffer is deleted.
        writeErrorFile(path, text, used);
    }
    // Back on after a failure too, so that later runtime errors are seen.
    cgSetErrorCallback(&sCgErrorCallbackFunc);
    delete[] text;
    *program = created;
    return created != nullptr;
}

_sVertexShader* _sShaderManager::getVertexShaderByName(const char* name) const {
    return findByName<_sVertexShader>(vertexShaderTable, vertexShaderNumber, name);
}

_sPixelShader* _sShaderManager::getPixelShaderByName(const char* name) const {
    return findByName<_sPixelShader>(pixelShaderTable, pixelShaderNumber, name);
}

_sShader* _sShaderManager::getShaderByName(const char* name) const {
    return findByName<_sShader>(shaderTable, shaderNumber, name);
}

// The identifier is the slot number; one at or past the count gives null.
_sVertexShader* _sShaderManager::getVertexShaderByID(uint32_t id) const {
    return id < vertexShaderNumber ? vertexShaderTable[id] : nullptr;
}

_sPixelShader* _sShaderManager::getPixelShaderByID(uint32_t id) const {
    return id < pixelShaderNumber ? pixelShaderTable[id] : nullptr;
}

_sShader* _sShaderManager::getShaderByID(uint32_t id) const { return id < shaderNumber ? shaderTable[id] : nullptr; }

// No declaration objects are kept here, so the answer is null for any identifier.
void* _sShaderManager::getVertexDeclarationByID(uint32_t) const { return nullptr; }

// Goes from descriptor to name and then searches the table, so null means either an unlisted
// descriptor or a pair that has not been added.
_sShader* _sShaderManager::getShaderByDesc(uint32_t descriptor) {
    for (const Descriptor& d : kDescriptors)
        if (d.descriptor == descriptor) return getShaderByName(d.shader);
    return nullptr;
}

// Reduces a descriptor to a simpler one that is more likely to be listed. For 0x11050A the base is
// 0x10102, the 0x10000 stays, and the 0x08 adds 0x10: 0x10112, which is "s_L_T_W4".
_sShader* _sShaderManager::getReplacementShader(uint32_t descriptor) {
    _sShaderManager* manager = _sScene::pShaderManager;
    if (manager == nullptr) return nullptr;
    // 0x300 is tested before 0x400, so a descriptor with bits of both loses the 0x400.
    uint32_t base = (descriptor & 0x300) != 0 ? 0x10102 : (descriptor & 0x400) != 0 ? 0x10402 : 0x10002;
    if ((descriptor & 0x10000) == 0) base &= ~0x10000u;
    // Either of the bits 0x08 and 0x10 asks for 0x10, the W4 entries.
    if ((descriptor & 0x18) != 0) base |= 0x10;
    _sShader* shader = manager->getShaderByDesc(base);
    // Not every reduced value is listed: 0x000412 stays 0x412 and ends here, at the plain "s".
    if (shader == nullptr) shader = manager->getShaderByDesc(0x2);
    _sDebug::putConsole("_sShaderManager::getReplacementShader: retrogress '%s'",
                        shader != nullptr ? shader->getName() : "NONE");
    return shader;
}

// Binds without comparing with the shader bound before. The shader must not be null.
_sVertexShader::tag_VerrtexAttr* _sShaderManager::loadVertexShader(_sVertexShader* vs) {
    bk_pVertexShader = vs;
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, vs->getProgramID());
    // The flag mirrors the GL switch to save repeated calls. Code that disables the vertex program
    // elsewhere has to clear it, or the program would stay off.
    if (!_sRender::bk_vertexProgram) {
        glEnable(GL_VERTEX_PROGRAM_ARB);
        _sRender::bk_vertexProgram = true;
    }
    pVertexAttr = vs->getVertexAttr();
    return pVertexAttr;
}

void _sShaderManager::loadPixelShader(_sPixelShader* ps) {
    bk_pPixelShader = ps;
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, ps->getProgramID());
    // Same rule as for the vertex program flag.
    if (!_sRender::bk_fragmentProgram) {
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        _sRender::bk_fragmentProgram = true;
    }
}

void _sShaderManager::loadShader(const _sShader* shader) {
    if (shader == nullptr) return;
    loadVertexShader(shader->getVertexShader());
    loadPixelShader(shader->getPixelShader());
    // Has to follow both binds: local parameters go into the program bound to the target at that
    // moment, so an earlier upload would reach the previous shader.
    setShaderConstant(shader);
}

bool _sShaderManager::setShaderConstant(const _sShader* shader) {
    // Null after terminate(); the result is true even then.
    if (shaderConstant != nullptr) shaderConstant->load(shader);
    return true;
}

// Forgets the two pointers and leaves the GL bindings as they are.
void _sShaderManager::clearShadowingShader() {
    bk_pVertexShader = nullptr;
    bk_pPixelShader = nullptr;
}

// Cg passes no arguments, so the error has to be fetched here; doing so also clears it.
void _sShaderManager::sCgErrorCallbackFunc() {
    CGerror error = cgGetError();
    if (error == CG_NO_ERROR) return;
    const char* text = cgGetErrorString(error);
    if (text != nullptr) _sDebug::putConsole("err: cg err[%s]", text);
}

// Null while the scene has no shader manager, so callers have to test the result.
_sShaderConstant* standardShaderConstant() {
    return _sScene::pShaderManager != nullptr ? _sScene::pShaderManager->getShaderConstant() : nullptr;
}
