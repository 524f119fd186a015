/*
 * Turns entries of the start-up list into effect resources and handles, taking the bytes from the
 * loader's cache and passing them to the effect manager; smaller helpers select models, bind texts
 * and read input. The creation calls check the entry number and the manager first and give null
 * where either fails, so callers test pointers rather than error codes. A caller that keeps a
 * resource apart from its handles destroys the handles before it. The pad and side lookups go
 * through shared static pointers, where null reads as no input and nobody playing.
 */
#include "game/effect/VkUtil.h"

#include "game/core/Pad.h"
#include "game/core/Vs.h"
#include "game/effect/StartupFileList.h"
#include "game/lang/LanguageReplaceManager.h"
#include "sceneframe/Loader.h"
#include "sceneframe/VkManager.h"

using KScene::VkHandle;
using KScene::VkManager;
using KScene::VkResource;

_sFontDef::Variant g_str_name_1p_;
_sFontDef::Variant g_str_name_2p_;

uint8_t vk_util::entry_player_ = 0;
const pad* const* vk_util::pads_ = nullptr;
const vs* vk_util::sides_ = nullptr;
char vk_util::str_player_name_[2][kNAME_SIZE] = {};
// vk_game_info copies both variants through these pointers in its init, so replacing a variant
// later does not reach boards already set up.
_sFontDef::Variant* vk_util::pStr_name_1p_ = &g_str_name_1p_;
_sFontDef::Variant* vk_util::pStr_name_2p_ = &g_str_name_2p_;

namespace {

const char* const l_aPlaystyleText[] = {
    "All Around",         "Various Shots",       "Tactical Player",     "Tricky Player",    "All Around+",
    "Various Shots+",     "Tactical Player+",    "Tricky Player+",      "Powerful Strokes", "Strong Forehand",
    "Strong Backhand",    "Hard Hitter",         "Heavy Spinner",       "Great Returner",   "Powerful Strokes+",
    "Strong Forehand+",   "Strong Backhand+",    "Hard Hitter+",        "Heavy Spinner+",   "Great Returner+",
    "Counter Shots",      "Fast Runner",         "Baseline Strokes",    "Solid Defence",    "Clay Courter",
    "Counter Shots+",     "Fast Runner+",        "Baseline Strokes+",   "Solid Defence+",   "Clay Courter+",
    "Serve and Volley",   "Big Server",          "Offensive Volleyer",  "Volley Master",    "Rocket Server",
    "Serve and Volley+",  "Big Server+",         "Offensive Volleyer+", "Volley Master+",   "Rocket Server+",
    "Serve and Volley R", "All Around P",        "All Around K",        "Powerful Strokes M", "Strong Backhand E",
    "Fast Runner N",
};
static_assert(sizeof l_aPlaystyleText / sizeof l_aPlaystyleText[0] == 46);

// The characters' own styles 0 to 15 reuse a text of the table.
constexpr int l_aDefaultStyleText[16] = {0, 0, 31, 21, 10, 30, 0, 8, 20, 31, 30, 9, 21, 0, 0, 0};

// Indexed by style. Styles 0 to 15 repeat the id of the text they reuse: style 2 uses text 31,
// which is also style 47, and both hold 17. Change the two tables together, or text and effect
// drift apart.
constexpr int l_aPlaystyleVkId[vk_util::kPLAYSTYLE_MAX + 1] = {
    1,  1,  17, 6,  12, 16, 1,  10, 5,  17, 16, 11, 6,  1,  1,  1,  1,  2,  3,  4,  21,
    22, 23, 24, 10, 11, 12, 13, 14, 15, 30, 31, 32, 33, 34, 35, 5,  6,  7,  8,  9,  25,
    26, 27, 28, 29, 16, 17, 18, 19, 20, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
};

struct Entry {
    void* data = nullptr;
    int size = 0;
    void* resource = nullptr;
    unsigned resourceSize = 0;
};

// The loader's bytes of pair n; nothing is read from disk here.
Entry loaded(int n) {
    Entry e;
    KScene::Loader* loader = KScene::Loader::instance_;
    if (loader == nullptr) return e;
    // Reading n + 1 stays inside the list because callers check the pair first: the last pair,
    // 236, reaches entry 237 of 238.
    e.data = loader->getData(g_startup_file_list[n]);
    e.size = static_cast<int>(loader->getSize(g_startup_file_list[n]));
    e.resource = loader->getData(g_startup_file_list[n + 1]);
    e.resourceSize = loader->getSize(g_startup_file_list[n + 1]);
    return e;
}

// An acquire load, so what a thread wrote before publishing the manager with a release store is
// visible here.
VkManager* manager() { return VkManager::instance_.load(std::memory_order_acquire); }

}  // namespace

VkResource* vk_util::createResource(int n, VkResource** out) {
    VkResource* r = nullptr;
    if (isStartupEffectPair(n) && manager() != nullptr) {
        const Entry e = loaded(n);
        r = manager()->createResource(e.data, e.size, e.resource, e.resourceSize, getNeedShaderFlag(n),
                                      g_startup_file_list[n]);
    }
    // Also stores null when the pair or the manager is missing, so an old pointer does not survive
    // in the caller's slot.
    if (out != nullptr) *out = r;
    return r;
}

VkHandle* vk_util::entry(int n) {
    if (!isStartupEffectPair(n) || manager() == nullptr) return nullptr;
    const Entry e = loaded(n);
    return manager()->createHandle(e.data, e.size, e.resource, e.resourceSize, 0, getNeedShaderFlag(n),
                                   g_startup_file_list[n]);
}

// Pairs sit two entries apart: n = 10 with a count of 3 takes 10, 12 and 14. An entry that is no
// effect pair leaves null in its place.
void vk_util::entry(int n, int count, VkHandle** out) {
    for (int i = 0; i < count; ++i) out[i] = entry(n + 2 * i);
}

void vk_util::entryVelkoraData(int n, int count, VkHandle** handles, VkResource** resources) {
    for (int i = 0; i < count; ++i) {
        VkResource* r = createResource(n + 2 * i, &resources[i]);
        // A resource is made only through the manager, so a non-null one means the manager was
        // there.
        handles[i] = r != nullptr ? manager()->createHandle(r, 0) : nullptr;
    }
}

// One resource serves all count handles, and one resource pointer is written. destroyVelkoraData
// reads count resource pointers, so it needs an array padded with nulls for such a set.
void vk_util::entrySameVelkoraData(int n, int count, VkHandle** handles, VkResource** resource) {
    VkResource* r = createResource(n, resource);
    for (int i = 0; i < count; ++i) handles[i] = r != nullptr ? manager()->createHandle(r, 0) : nullptr;
}

void vk_util::initVelkoraData(int count, VkHandle** handles, VkResource** resources) {
    for (int i = 0; i < count; ++i) {
        handles[i] = nullptr;
        resources[i] = nullptr;
    }
}

void vk_util::destroyVelkoraData(int count, VkHandle** handles, VkResource** resources) {
    VkManager* m = manager();
    for (int i = 0; i < count; ++i) {
        if (handles[i] != nullptr) {
            if (m != nullptr) m->destroyHandle(handles[i]);
            else VkHandle::destroy(handles[i]);
        }
        if (resources[i] != nullptr) {
            if (m != nullptr) m->destroyResource(resources[i]);
            else VkResource::destroy(resources[i]);
        }
    }
}

// Goes through the manager while there is one; once it is gone, the handle is destroyed directly.
void vk_util::destroy(VkHandle*& handle) {
    if (handle == nullptr) return;
    if (VkManager* m = manager()) m->destroyHandle(handle);
    else VkHandle::destroy(handle);
}

void vk_util::destroy(int count, VkHandle** handles) {
    for (int i = 0; i < count; ++i) destroy(handles[i]);
}

// The branch is finished and started again before the model is chosen, so the choice applies to
// the restarted branch and the caller needs no restart of its own.
void vk_util::changeCurrentModel(VkHandle* h, int branch, int a, int b) {
    if (h == nullptr) return;
    h->finishBranch(branch);
    h->startBranch(branch);
    h->changeCurrentModel(branch, a, b);
}

void vk_util::changeCurrentTexture(VkHandle* h, int branch, int a, int b) {
    if (h == nullptr) return;
    h->finishBranch(branch);
    h->startBranch(branch);
    h->changeCurrentTexture(branch, a, b);
}

void vk_util::setupDefaultFont(unsigned long row, _sFontDef::Variant*& out, VkHandle* h) {
    // Cleared first, so each early return leaves null. An array held from before is not deleted
    // here; the caller has to free it beforehand.
    out = nullptr;
    const CLanguageReplaceManager* lang = CLanguageReplaceManager::current_;
    if (row >= CLanguageReplaceManager::kROWS || lang == nullptr) return;
    const unsigned long count = lang->getNbVariant(row);
    out = new _sFontDef::Variant[count]();
    for (unsigned long i = 0; i < count; ++i) lang->getVariantData(row, i, &out[i]);
    if (h != nullptr) h->setTextData(lang->getKeyWord(row), out, static_cast<int>(count));
}

long vk_util::checkLeverDirection(long side) {
    if (side < 0 || side >= kPADS || pads_ == nullptr || pads_[side] == nullptr) return 0;
    // Each mask below takes a bit and the one four places higher. Testing in order settles
    // diagonals: 0x41 holds up and left and gives 1.
    const uint32_t words = pads_[side]->getTrigger() | pads_[side]->getRepeat();
    if (words & 0x11) return 1;
    if (words & 0x22) return 2;
    if (words & 0x44) return 3;
    if (words & 0x88) return 4;
    return 0;
}

void vk_util::checkEntryPlayer() {
    const bool p0 = sides_ != nullptr && sides_->isGameplaying(0);
    const bool p1 = sides_ != nullptr && sides_->isGameplaying(1);
    entry_player_ = p0 && p1 ? 2 : p0 ? 0 : p1 ? 1 : 3;
}

const char* vk_util::getPlaystyleStr(unsigned long style) {
    if (style > kPLAYSTYLE_MAX) return "";
    // From 16 on the style indexes the table less 16, so 61 gives entry 45, the last one. Style 2
    // goes through the reuse table to entry 31, "Big Server". A negative number turned unsigned
    // lands above the maximum and gives the empty text.
    return style < 16 ? l_aPlaystyleText[l_aDefaultStyleText[style]] : l_aPlaystyleText[style - 16];
}

int vk_util::getPlaystyleVkId(int style) {
    return style >= 0 && style <= static_cast<int>(kPLAYSTYLE_MAX) ? l_aPlaystyleVkId[style] : 1;
}
