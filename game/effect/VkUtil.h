// Helpers that turn an entry of the start-up file list into effect
// resources and handles of the game's effect manager, switch a handle's
// model or texture, bind a language row's text variants to a handle, read
// the lever and the playing sides, and map play styles to texts and effect
// ids. Entries that name no effect pair give null.
#pragma once

#include <cstdint>

#include "src/scene/FontDef.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class pad;
class vs;

class vk_util {
public:
    static constexpr int kNAME_SIZE = 32;
    static constexpr unsigned long kPLAYSTYLE_MAX = 61;

    static KScene::VkResource* createResource(int n, KScene::VkResource** out);
    // A handle of trunk 0 that owns its own resource.
    static KScene::VkHandle* entry(int n);
    static void entry(int n, int count, KScene::VkHandle** out);
    static void entryVelkoraData(int n, int count, KScene::VkHandle** handles, KScene::VkResource** resources);
    static void entrySameVelkoraData(int n, int count, KScene::VkHandle** handles, KScene::VkResource** resource);
    static void initVelkoraData(int count, KScene::VkHandle** handles, KScene::VkResource** resources);
    // Each handle before its resource.
    static void destroyVelkoraData(int count, KScene::VkHandle** handles, KScene::VkResource** resources);
    static void destroy(KScene::VkHandle*& handle);
    static void destroy(int count, KScene::VkHandle** handles);
    static void changeCurrentModel(KScene::VkHandle* h, int branch, int a, int b);
    static void changeCurrentTexture(KScene::VkHandle* h, int branch, int a, int b);
    // A new array of the row's variants (the caller deletes it), bound to
    // the handle; a row past the last binds nothing and gives null.
    static void setupDefaultFont(unsigned long row, _sFontDef::Variant*& out, KScene::VkHandle* h);
    // 1 up, 2 down, 3 left, 4 right, 0 none: the side's pad's trigger or
    // repeat word, up first.
    static long checkLeverDirection(long side);
    static void checkEntryPlayer();
    static const char* getPlaystyleStr(unsigned long style);
    static int getPlaystyleVkId(int style);

    // 0 only side 0, 1 only side 1, 2 both, 3 none.
    static uint8_t entry_player_;
    // The root's four pads (null: none, nothing is pressed).
    static constexpr int kPADS = 4;
    static const pad* const* pads_;
    // The root's versus sides (null: none, nobody plays).
    static const vs* sides_;
    static char str_player_name_[2][kNAME_SIZE];
    static _sFontDef::Variant* pStr_name_1p_;
    static _sFontDef::Variant* pStr_name_2p_;
};

extern _sFontDef::Variant g_str_name_1p_;
extern _sFontDef::Variant g_str_name_2p_;
