// vk_card_info: the credit caption (an effect whose text table "Credit"
// prints three text variants: the shared line and one line per side) and
// the screen wipe between scenes. credit::draw writes the texts each frame.
#pragma once

#include <cstdarg>

#include "src/scene/FontDef.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class vk_card_info {
public:
    static constexpr int kCAPTION = 0;
    static constexpr int kWIPE = 1;
    static constexpr int kHANDLES = 2;
    static constexpr int kVARIANTS = 3;
    static constexpr int kTEXT_SIZE = 255;
    // The caption's pair in the start-up list; the wipe's follows it.
    static constexpr int kENTRY = 66;

    vk_card_info();
    ~vk_card_info() { finish(); }
    vk_card_info(const vk_card_info&) = delete;
    vk_card_info& operator=(const vk_card_info&) = delete;

    void init();
    void finish();
    void restartCredit();
    void changeWipeResource(float step);

    // Formats into the variant's buffer, cut to fit; a variant outside 0..2
    // or before init is ignored.
    void setText(int variant, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void vsetText(int variant, const char* format, va_list args);
    const char* getText(int variant) const;
    _sFontDef::Variant* getVariants() const { return pVariant_; }
    KScene::VkHandle* getHandle(int i) const { return i >= 0 && i < kHANDLES ? pHandle_[i] : nullptr; }

private:
    char* buffer(int variant);

    KScene::VkHandle* pHandle_[kHANDLES] = {};
    KScene::VkResource* pResource_[kHANDLES] = {};
    unsigned char ucFlag_[2] = {};
    _sFontDef::Variant* pVariant_ = nullptr;
    char acText_[kTEXT_SIZE] = {};
    char acText_player_[2][kTEXT_SIZE] = {};
};
