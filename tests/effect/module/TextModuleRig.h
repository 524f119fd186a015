// Text modules over parameter blocks built with the effect builder: a text
// table in a text resource of the data instance (slot 0, virtual id 1), a
// text leaf holding it, a drawing environment whose font manager is the
// text fixture's, and the blocks' shapes (colour records and lists, the font
// set's block, the text boxes' head and palettes).
#pragma once

#include <memory>
#include <vector>

#include "effect/draw/DalventTextTable.h"
#include "effect/draw/hy_env.h"
#include "effect/draw/hy_resource.h"
#include "effect/module/vkm_text.h"
#include "runtime/object/ClassObject.h"
#include "tests/effect/module/ModuleRig.h"
#include "tests/src/scene/TextFixture.h"

namespace textmodulerig {

using effectbuilder::Param;

struct Rgb {
    uint32_t r, g, b;
};

inline Param colour(Rgb c) { return Param().u32(c.r).u32(c.g).u32(c.b); }
// A colour list of one colour.
inline Param colourList(Rgb c) { return Param().list({colour(c)}); }

struct FontSetBlock {
    int32_t text = 0;
    int32_t offsetX = 0, offsetY = 0;
    float offsetZ = 0.0f;
    float alpha = 1.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    int32_t shadow = 0;
    Rgb corners[4] = {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}};

    Param param() const {
        Param p = Param().s32(text).s32(offsetX).s32(offsetY).f32(offsetZ).f32(alpha).f32(scaleX).f32(scaleY).s32(shadow);
        for (const Rgb& c : corners) p.ref(colourList(c));
        return p;
    }
};

struct TextBoxBlock {
    int32_t text = 0;
    uint32_t slot = 0;
    int32_t vertical = 0;
    int32_t offsetX = 0, offsetY = 0;
    int32_t width = 200, height = 100;
    float offsetZ = 0.0f;
    float alpha = 1.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float lineSpacing = 0.0f, charSpacing = 0.0f;
    int32_t shadow = 0;
    int32_t align = 0;
    int32_t kinsoku = 0;
    int32_t blend = 0;
    // Palette colours, one colour for the four corners of each.
    std::vector<Rgb> palette;

    Param head() const {
        return Param()
            .s32(text).u32(slot).s32(vertical).s32(offsetX).s32(offsetY).s32(width).s32(height)
            .f32(offsetZ).f32(alpha).f32(scaleX).f32(scaleY).f32(lineSpacing).f32(charSpacing)
            .s32(shadow).s32(align).s32(kinsoku).s32(blend);
    }
    // The text box's 16 inline pointers, each to a list of four colour lists.
    Param param() const {
        Param p = head();
        for (size_t i = 0; i < 16; ++i) {
            if (i >= palette.size()) {
                p.u32(0);
                continue;
            }
            const Rgb c = palette[i];
            p.ref(Param().directList({colourList(c), colourList(c), colourList(c), colourList(c)}));
        }
        return p;
    }
    // The easy form's one pointer to a list of four colour records a colour.
    Param easyParam() const {
        std::vector<Param> items;
        for (const Rgb& c : palette) {
            Param item;
            for (int j = 0; j < 4; ++j) item.u32(c.r).u32(c.g).u32(c.b);
            items.push_back(item);
        }
        return head().ref(Param().list(std::move(items)));
    }
};

// The text table (texts given per test), its text resource, the drawing
// environment with the fixture's font manager (current while it lives).
struct TextLeaf {
    explicit TextLeaf(textfixture::TextRig& fonts, std::vector<const char*> texts = {"AB"})
        : saved(g_pEnv), env(std::make_unique<HyEnv>()) {
        env->SetFontManager(&fonts.manager);
        g_pEnv = env.get();
        table = pelorin::createObject<DalventTextTable>();
        table->setVectorSize(static_cast<uint32_t>(texts.size()));
        for (uint32_t i = 0; i < texts.size(); ++i)
            table->setDalventText(i, dalvent_text_table_pelorin::DalventText{i, pelorin::String(texts[i])});
        resource = std::make_unique<HyDalventFont>(table);
        effectbuilder::Resources r;
        r.entries.emplace_back().virtualId = 1;
        resources = effectbuilder::build(r);
    }
    ~TextLeaf() {
        g_pEnv = saved;
        table->unlink();
    }
    TextLeaf(const TextLeaf&) = delete;
    TextLeaf& operator=(const TextLeaf&) = delete;

    // The data instance with the text resource in slot 0 and the leaf on it.
    void attach(modulerig::Rig& rig) {
        rig.point();
        rig.inst->AttachResource(resources.chunk(), nullptr);
        rig.inst->OverwriteResourceInstance(resource.get(), VkkDataInst::kTAG_HDFT, 1, 0, 0);
        rig.leaf.objectType = VkkDataInst::kTAG_HDFT;
        rig.leaf.resource = resource.get();
        rig.leaf.subColor = {1.0f, 1.0f, 1.0f, 1.0f};
    }
    template <class T>
    std::unique_ptr<T> make(modulerig::Rig& rig) {
        attach(rig);
        return std::unique_ptr<T>(static_cast<T*>(T::SetUp(&rig.trunk, &rig.branch, &rig.leaf)));
    }

    HyEnv* saved;
    std::unique_ptr<HyEnv> env;
    DalventTextTable* table = nullptr;
    std::unique_ptr<HyDalventFont> resource;
    effectbuilder::Block resources;
};

// One exec tick at time 0 (opening the window), then a draw step on m.
inline void drawAt(modulerig::Rig& rig, _vkkMomBase& module, IzMatrix m) {
    rig.tick(module, 0.0f);
    module._serverDraw(&m, 1.0f);
}

}  // namespace textmodulerig
