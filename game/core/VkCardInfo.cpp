/*
 * Keeps two effect handles, the credit caption and the screen wipe, with the three text buffers
 * the caption prints. init enters both effects, points the variant table at the buffers and hands
 * it to the caption, then restartCredit starts the caption in the form the credit settings ask
 * for. Later texts go through setText into the same buffers. A handle may be null, so it is tested
 * before use.
 */
#include "game/core/VkCardInfo.h"

#include <cstdio>

#include "game/core/Credit.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/effect/VkUtil.h"
#include "sceneframe/VkManager.h"
#include "src/system/ArcadeManager.h"

vk_card_info::vk_card_info() { vk_util::initVelkoraData(kHANDLES, pHandle_, pResource_); }

char* vk_card_info::buffer(int variant) {
    switch (variant) {
    case 0: return acText_;
    case 1: return acText_player_[0];
    case 2: return acText_player_[1];
    default: return nullptr;
    }
}

const char* vk_card_info::getText(int variant) const { return const_cast<vk_card_info*>(this)->buffer(variant); }

void vk_card_info::vsetText(int variant, const char* format, va_list args) {
    char* text = buffer(variant);
    if (text == nullptr || format == nullptr) return;
    // Longer texts are cut: the buffer is the variant's only storage.
    std::vsnprintf(text, kTEXT_SIZE, format, args);
}

void vk_card_info::setText(int variant, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsetText(variant, format, args);
    va_end(args);
}

void vk_card_info::init() {
    // Releasing first lets init run again without losing the handles of the previous run.
    vk_util::destroyVelkoraData(kHANDLES, pHandle_, pResource_);
    vk_util::entryVelkoraData(kENTRY, kHANDLES, pHandle_, pResource_);
    delete[] pVariant_;
    pVariant_ = new _sFontDef::Variant[kVARIANTS];
    setText(0, "%s", "CREDIT 0");
    setText(1, "%s", "INSERT COIN(S)");
    setText(2, "%s", "INSERT COIN(S)");
    for (int i = 0; i < kVARIANTS; ++i) {
        pVariant_[i].type = _sFontDef::kTYPE_STRING;
        // The table points at the member buffers, so setText changes what a variant refers to
        // without a new table.
        pVariant_[i].value.str = buffer(i);
    }
    if (pHandle_[kCAPTION] != nullptr) pHandle_[kCAPTION]->setTextData("Credit", pVariant_, kVARIANTS);
    restartCredit();
    ucFlag_[0] = ucFlag_[1] = 0;
}

void vk_card_info::restartCredit() {
    if (pHandle_[kCAPTION] != nullptr) pHandle_[kCAPTION]->play();
    if (g_pTennis != nullptr && g_pTennis->pCredit_ != nullptr) g_pTennis->pCredit_->setCounter(1);
    const AM_CREDIT_CONFIG& config = arcade::_sArcadeManager::_arcadeContext.credit.m_Config;
    // Free play returns before the texts or the branch are touched.
    if (config.freePlay == 1) return;
    if (config.coinChute != 0) {
        // Separate credits: the shared line's branch ends.
        if (pHandle_[kCAPTION] != nullptr) pHandle_[kCAPTION]->finishBranch(0);
    } else {
        setText(1, "%s", "");
        setText(2, "%s", "");
    }
}

void vk_card_info::changeWipeResource(float step) {
    KScene::VkHandle* wipe = pHandle_[kWIPE];
    if (wipe == nullptr) return;
    wipe->play();
    wipe->step = step;
    const int stage = g_pTennis != nullptr && g_pTennis->pField_ != nullptr ? g_pTennis->pField_->stage : 0;
    // Stages 0 and 1 trade places and the others keep their number: stage 0 gives model 1, stage 1
    // gives 0, stage 3 gives 3. Without a field the stage counts as 0.
    const int model = stage == 0 ? 1 : stage == 1 ? 0 : stage;
    vk_util::changeCurrentModel(wipe, 1, -1, model);
    wipe->setCurrentMomentumId(1, -1, model);
}

void vk_card_info::finish() {
    vk_util::destroyVelkoraData(kHANDLES, pHandle_, pResource_);
    delete[] pVariant_;
    // The destructor calls finish again, so the pointer must not keep the deleted table.
    pVariant_ = nullptr;
}
