/*
 * Compiles Cg source into ARB vertex and fragment programs, finds the registers of named constants
 * in the compiled listing, and sends values to those registers. A ShaderSource joins a block of
 * defines to its text and asks its manager for the key; on a miss a Shader is constructed, which
 * compiles, loads the listing into GL and builds a ConstantTable from it. Users fetch register
 * arrays with getParameter and hand them to setParameter once set has bound the program. The
 * static members of Shader are shared by both program kinds and record what was bound last, so
 * init has to run before the first compilation.
 */
#include "sceneframe/Shader.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "src/scene/Debug.h"
#include "src/scene/GL/GlhUtil.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/Scene.h"
#include "src/serial/Math.h"

namespace KScene {

CGprofile Shader::vs_profile_ = CG_PROFILE_UNKNOWN;
CGprofile Shader::ps_profile_ = CG_PROFILE_UNKNOWN;
bool Shader::ps_3_0_ready_ = false;
// The shadow pointers are compared by address in set; null means that the bound program is not
// known.
const Shader* Shader::vs_shadowing_ = nullptr;
const Shader* Shader::ps_shadowing_ = nullptr;
// Address of the palette sent last. The matrices behind it are not compared.
const _sSerial::_sMatrix34* Shader::last_matrix_pallet_ = nullptr;
// Allocated by init with one entry per texture unit and freed by finish; null outside that span.
const _sSerial::_sTexture** Shader::last_texture_ = nullptr;

namespace {

// Diagnostics in the console's own encoding (EUC-JP).
const char kUnknownProfile[] =
    "\xCC\xA4\xC3\xCE\xA4\xCE\xA5\xD7\xA5\xED\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xA1\xA3\xA4\xA2\xA4\xEA\xA4\xA8\xA4"
    "\xCA\xA4\xA4\xA1\xA3\xC7\xCF\xBC\xAF\xA4\xCA\xA1\xA3";
const char kCompileFailed[] = "\xA5\xB3\xA5\xF3\xA5\xD1\xA5\xA4\xA5\xEB\xBC\xBA\xC7\xD4";

// Stands in a texture unit after resetShadowing: no texture has its address.
const char kNoTexture = 0;
// Null cannot mark an unknown unit, because null is itself a value loadTexture may be given: the
// first bind of null would then look already done and be skipped.
const _sSerial::_sTexture* impossibleTexture() { return reinterpret_cast<const _sSerial::_sTexture*>(&kNoTexture); }

// The renderer's own context, made only when the engine has no shader
// manager to lend one.
CGcontext ownContext = nullptr;

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// A decimal number of at most six digits filling the text; -1 otherwise.
int number(std::string_view s) {
    // Six digits keep n at 999999 or less, so the int cannot overflow. An empty text and one like
    // "12a" both give -1.
    if (s.empty() || s.size() > 6) return -1;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool startsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// The register and count a resource names; false for any other resource.
bool resource(std::string_view r, int* reg, int* count, bool* textureUnit) {
    *count = 1;
    *textureUnit = false;
    struct Fixed {
        const char* name;
        int reg;
    };
    // Named vertex inputs resolve to fixed attribute indexes, so NORMAL answers register 2 and
    // TEXCOORD1 answers 9, the same kind of number that "ATTR9" gives.
    static const Fixed fixed[] = {{"COLOR0", 3},    {"COLOR1", 4},    {"NORMAL", 2}, {"POSITION", 0},
                                  {"TEXCOORD0", 8}, {"TEXCOORD1", 9}, {"WEIGHT", 1}};
    for (const Fixed& f : fixed) {
        if (r == f.name) {
            *reg = f.reg;
            return true;
        }
    }
    if (startsWith(r, "ATTR")) {
        *reg = number(r.substr(4));
        return *reg >= 0;
    }
    if (startsWith(r, "texunit")) {
        *textureUnit = true;
        *reg = number(trim(r.substr(7)));
        return *reg >= 0;
    }
    // A constant register with an optional count: "c[5]" gives register 5 and count 1, "c[5], 4"
    // gives register 5 and count 4.
    if (startsWith(r, "c[")) {
        size_t close = r.find(']');
        if (close == std::string_view::npos) return false;
        *reg = number(r.substr(2, close - 2));
        if (*reg < 0) return false;
        std::string_view rest = trim(r.substr(close + 1));
        if (rest.empty()) return true;
        if (rest[0] != ',') return false;
        *count = number(trim(rest.substr(1)));
        return *count >= 0;
    }
    return false;
}

}  // namespace

// ---- constant table --------------------------------------------------------

ConstantTable::Index::Index() { std::memset(reg, kNoRegister, sizeof(reg)); }

ConstantTable::ConstantTable(const char* text, int length) {
    // A missing listing leaves the table empty, so a shader that failed to compile still has a
    // table that can be searched.
    if (text == nullptr || length <= 0) return;
    std::string_view all(text, static_cast<size_t>(length));
    all = all.substr(0, all.find('\0'));
    while (!all.empty()) {
        size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
        std::string kept;
        for (char c : line)
            if (c != '\r') kept += c;
        parseLine(kept);
    }
}

// Cuts the line at its colons into five trimmed fields; field 0 holds type and name, field 2 the
// resource and field 4 the reference flag. For "#var float4x4 g_m : : c[4], 4 : 1 : 1" it stores
// registers 4 to 7 under g_m with count 4.
void ConstantTable::parseLine(std::string_view line) {
    std::string_view field[5];
    int fields = 0;
    for (;;) {
        size_t colon = line.find(':');
        if (fields == 5) return;  // a sixth field
        field[fields++] = trim(line.substr(0, colon));
        if (colon == std::string_view::npos) break;
        line = line.substr(colon + 1);
    }
    if (fields != 5 || !startsWith(field[0], "#var")) return;
    // Exactly two words after "#var": type and name.
    std::string_view words = field[0].substr(4);
    std::string_view part[3];
    int n = 0;
    while (n < 3) {
        words = trim(words);
        if (words.empty()) break;
        size_t blank = words.find_first_of(" \t");
        part[n++] = words.substr(0, blank);
        words = blank == std::string_view::npos ? std::string_view() : words.substr(blank);
    }
    if (n != 2 || !trim(words).empty()) return;
    if (startsWith(field[4], "0")) return;  // not referenced
    int reg = 0, count = 0;
    bool textureUnit = false;
    if (!resource(field[2], &reg, &count, &textureUnit)) return;
    std::string_view name = part[1];
    int element = 0;
    if (!name.empty() && name.back() == ']') {
        size_t open = name.rfind('[');
        if (open == std::string_view::npos) return;
        // For "g_off[2]" the size is 8 and open is 5, so the text passed on is the single
        // character "2".
        element = number(name.substr(open + 1, name.size() - open - 2));
        if (element < 0) return;
        name = name.substr(0, open);
    }
    // What a register byte cannot hold, or the table has no room for.
    if (count < 1 || element + count > kRegisterBytes || reg + count - 1 > kNoRegister - 1) return;
    // Unit 8 is the highest accepted, which matches the nine entries of last_texture_.
    if (textureUnit && reg > kMaxTextureUnit) return;
    auto it = map_.find(name);
    if (it == map_.end()) {
        // The map keeps its own copy of the name, because the view points into a line buffer that
        // does not outlive the parsing of this line.
        Index& index = map_.emplace(std::string(name), Index()).first->second;
        index.count = element + count;
        for (int k = 0; k < count; ++k) index.reg[element + k] = static_cast<unsigned char>(reg + k);
        return;
    }
    // Array elements may arrive one per line: after "g_off[0]" at c[4] has made the entry,
    // "g_off[1]" at c[5] sets reg[1] to 5 and raises count to 2. The max keeps the count from
    // shrinking when a lower element comes later.
    it->second.reg[element] = static_cast<unsigned char>(reg);
    it->second.count = std::max(it->second.count, element + 1);
}

const ConstantTable::Index* ConstantTable::find(const char* name) const {
    if (name == nullptr) return nullptr;
    auto it = map_.find(std::string_view(name));
    return it != map_.end() ? &it->second : nullptr;
}

// ---- shader ----------------------------------------------------------------

void Shader::init() {
    // The Shader constructor reads these two profiles, so a shader built earlier would be compiled
    // for CG_PROFILE_UNKNOWN.
    vs_profile_ = cgGLGetLatestProfile(CG_GL_VERTEX);
    ps_profile_ = cgGLGetLatestProfile(CG_GL_FRAGMENT);
    const char* name = cgGetProfileString(ps_profile_);
    // Needs the exact profile name; any other name, or none, leaves the flag off. makePsDefines
    // writes the flag into the pixel variants, so it has to be settled before they are made.
    ps_3_0_ready_ = name != nullptr && std::strcmp(name, "fp40") == 0;
    // Freeing first lets init run a second time without leaking the old array.
    delete[] last_texture_;
    last_texture_ = new const _sSerial::_sTexture*[kTextureUnitNumber];
    resetShadowing();
}

// Destroys only the context made here; one lent by the engine's shader manager is left alone. With
// last_texture_ null, loadTexture goes on working but issues each bind.
void Shader::finish() {
    delete[] last_texture_;
    last_texture_ = nullptr;
    vs_shadowing_ = nullptr;
    ps_shadowing_ = nullptr;
    last_matrix_pallet_ = nullptr;
    if (ownContext != nullptr && cgIsContext(ownContext)) cgDestroyContext(ownContext);
    ownContext = nullptr;
}

// Call it after GL bindings were changed by other means than set and loadTexture, since both skip
// a bind that these caches say is already in place.
void Shader::resetShadowing() {
    vs_shadowing_ = nullptr;
    ps_shadowing_ = nullptr;
    last_matrix_pallet_ = nullptr;
    if (last_texture_ != nullptr)
        for (int i = 0; i < kTextureUnitNumber; ++i) last_texture_[i] = impossibleTexture();
}

// A negative unit is ignored, so the -1 that getSamplerIndex gives for an absent sampler can be
// passed in unchecked. Units past the cached range are bound without being remembered.
void Shader::loadTexture(int unit, const _sSerial::_sTexture* texture) {
    if (unit < 0) return;
    if (last_texture_ != nullptr && unit < kTextureUnitNumber) {
        if (last_texture_[unit] == texture) return;
        last_texture_[unit] = texture;
    }
    _sRender::loadTexture(static_cast<uint32_t>(unit), texture);
}

// Both contexts are tested with cgIsContext on each call, so one that was destroyed elsewhere is
// passed over or replaced.
CGcontext Shader::getContext() {
    if (_sScene::pShaderManager != nullptr && cgIsContext(_sScene::pShaderManager->getCgContext()))
        return _sScene::pShaderManager->getCgContext();
    if (ownContext == nullptr || !cgIsContext(ownContext)) ownContext = cgCreateContext();
    return ownContext;
}

// Failure is recorded, not thrown: without a listing, programId_ stays 0, valid_ false and the
// table empty, and set and sendRows then do nothing. The manager caches the object all the same,
// so a failing text is not compiled again for its key.
Shader::Shader(const char* source, int size, unsigned int key, bool vertex,
               SceneResourceManager<unsigned int>* manager)
    : SceneResource<unsigned int>(key, manager),
      vertex_(vertex),
      target_(vertex ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB) {
    CGprofile profile = vertex ? vs_profile_ : ps_profile_;
    if (profile == CG_PROFILE_UNKNOWN) _sDebug::putConsole(kUnknownProfile);
    // The text ends at its first zero byte, within size.
    std::string text;
    if (source != nullptr && size > 0) {
        std::string_view all(source, static_cast<size_t>(size));
        text.assign(all.substr(0, all.find('\0')));
    }
    // Sets the compiler options for this profile, which the cgCreateProgram call after it picks
    // up.
    cgGLSetOptimalOptions(profile);
    CGprogram program = cgCreateProgram(getContext(), CG_SOURCE, text.c_str(), profile, nullptr, nullptr);
    const char* listing = program != nullptr ? cgGetProgramString(program, CG_COMPILED_PROGRAM) : nullptr;
    if (listing != nullptr) {
        GLuint id = 0;
        valid_ = sGetGLU()->generateShader_LowLevel(target_, static_cast<int32_t>(std::strlen(listing)), listing, &id);
        programId_ = valid_ ? id : 0;
    }
    if (!valid_) _sDebug::putConsole(kCompileFailed);
    table_ = new ConstantTable(listing, listing != nullptr ? static_cast<int>(std::strlen(listing)) : 0);
    // The listing string belongs to the Cg program, so the program may go only after GL and the
    // table have read it.
    if (program != nullptr) cgDestroyProgram(program);
}

// Clears the shadow pointers to itself: a later Shader allocated at the same address would
// otherwise look bound already and its set would be skipped. Deleting the table ends the
// ShaderParam arrays taken from this shader.
Shader::~Shader() {
    if (vs_shadowing_ == this) vs_shadowing_ = nullptr;
    if (ps_shadowing_ == this) ps_shadowing_ = nullptr;
    if (programId_ != 0) {
        GLuint id = programId_;
        glDeleteProgramsARB(1, &id);
    }
    delete table_;
}

void Shader::set() const {
    if (!valid_) return;
    const Shader*& bound = vertex_ ? vs_shadowing_ : ps_shadowing_;
    if (bound == this) return;
    glEnable(target_);
    glBindProgramARB(target_, programId_);
    bound = this;
    // Program-local parameters belong to one program, so a palette sent to the previous vertex
    // program is not in this one and has to be sent again.
    if (vertex_) last_matrix_pallet_ = nullptr;
}

// GL writes to the program currently bound to target_, so set must have run on this shader first.
// The loop ends at the first 255 in param: a constant with 3 registers that is given 8 rows gets 3
// uploads.
void Shader::sendRows(ShaderParam param, const float* rows, int rowCount) const {
    if (param == nullptr || rows == nullptr || !valid_) return;
    rowCount = std::min(rowCount, ConstantTable::kRegisterBytes);
    for (int k = 0; k < rowCount && param[k] != ConstantTable::kNoRegister; ++k)
        glProgramLocalParameter4fvARB(target_, param[k], rows + 4 * k);
}

void Shader::setParameter(ShaderParam param, const _sSerial::_sVector4d* vectors, int n) const {
    // sendRows steps four floats per row, so consecutive vectors must lie exactly 16 bytes apart.
    static_assert(sizeof(_sSerial::_sVector4d) == 16);
    sendRows(param, reinterpret_cast<const float*>(vectors), n);
}

void Shader::setParameter(ShaderParam param, const _sSerial::_sMatrix34* matrices, int n) const {
    static_assert(sizeof(_sSerial::_sMatrix34) == 48);
    // Clamping n before the multiplication keeps 3 * n from overflowing; sendRows then cuts the
    // row count to 256.
    sendRows(param, matrices != nullptr ? &matrices[0].m[0][0] : nullptr, n > 0 ? 3 * std::min(n, 256) : 0);
}

void Shader::setParameter(ShaderParam param, const _sSerial::_sMatrix44* matrix) const {
    sendRows(param, matrix != nullptr ? &matrix->m[0][0] : nullptr, 4);
}

ShaderParam Shader::getParameter(const char* name) const {
    const ConstantTable::Index* index = table_ != nullptr ? table_->find(name) : nullptr;
    return index != nullptr && index->count > 0 ? index->reg : nullptr;
}

int Shader::getSamplerIndex(const char* name) const {
    ShaderParam p = getParameter(name);
    return p != nullptr && p[0] != ConstantTable::kNoRegister ? p[0] : -1;
}

// ---- variants and sources --------------------------------------------------

Shader* ShaderResourceManager::create(const char* text, int length, unsigned int key, bool vertex) {
    // On a hit the text is not looked at, so a key has to stand for one text only. The added
    // reference is the caller's.
    if (Shader* shader = get(key)) {
        shader->addRef();
        return shader;
    }
    auto* shader = new Shader(text, length, key, vertex, this);
    insert(key, shader);
    return shader;
}

Shader* ShaderResourceManager::get(unsigned int key) const { return static_cast<Shader*>(find(key)); }

ShaderSource::ShaderSource(const char* text, int length, bool vertex) : vertex_(vertex) {
    // A null text or a negative length becomes an empty source.
    length_ = text != nullptr ? std::max(length, 0) : 0;
    // Two zero bytes more, so that the text always ends.
    text_ = new char[static_cast<size_t>(length_) + 2]();
    if (length_ > 0) std::memcpy(text_, text, static_cast<size_t>(length_));
}

ShaderSource::~ShaderSource() { delete[] text_; }

Shader* ShaderSource::add(const char* prefix, int prefixLength, int key) {
    const auto k = static_cast<unsigned int>(key);
    // A known key needs no joined text, because create finds the variant and adds the reference.
    // The same call serves a source that is compiled without a prefix.
    if (shaders_.get(k) != nullptr || prefix == nullptr || prefixLength <= 0)
        return shaders_.create(text_, length_ + 2, k, vertex_);
    // The vector starts out zeroed, so the two bytes after the text end it. The prefix must hold
    // no zero byte, as the Shader constructor cuts the text at the first one.
    std::vector<char> text(static_cast<size_t>(prefixLength) + static_cast<size_t>(length_) + 2, '\0');
    std::memcpy(text.data(), prefix, static_cast<size_t>(prefixLength));
    std::memcpy(text.data() + prefixLength, text_, static_cast<size_t>(length_));
    return shaders_.create(text.data(), static_cast<int>(text.size()), k, vertex_);
}

Shader* ShaderSource::get(int key) const { return shaders_.get(static_cast<unsigned int>(key)); }

// size must be at least 1. The closing line end makes the source text behind the block start on a
// line of its own.
DefineBlock::DefineBlock(char* block, int size) : block_(block), size_(size) {
    std::memset(block_, ' ', static_cast<size_t>(size_));
    block_[size_ - 1] = '\n';
}

DefineBlock::~DefineBlock() {
    // Runs at the end of the scope, so the block has to be closed before it is given to
    // ShaderSource::add; with the zero still in place the source would end after the last define.
    if (at_ < size_ - 1) block_[at_] = ' ';
}

// For a size of 256 room starts at 255, so the zero of a line lands at index 254 at the latest and
// the line end at index 255 is kept.
void DefineBlock::line(const char* format, int value) {
    // One byte stays for the zero, which the destructor turns to a blank.
    const size_t room = static_cast<size_t>(size_ - 1 - at_);
    char text[96];
    int n = std::snprintf(text, sizeof(text), format, value);
    if (n <= 0 || static_cast<size_t>(n) >= room) return;
    std::memcpy(block_ + at_, text, static_cast<size_t>(n) + 1);
    at_ += n;
}

ShaderSet::ShaderSet(const char* vs, int vsLength, const char* ps, int psLength)
    : vs_(new ShaderSource(vs, vsLength, true)), ps_(new ShaderSource(ps, psLength, false)) {}

ShaderSet::~ShaderSet() {
    delete vs_;
    delete ps_;
}

}  // namespace KScene
