// Fuzz target: the text modules over any parameter block. The first bytes
// pick the module, the text encoding, the palette size, the manager's space
// and the leaf colours; the rest is the module's parameter block inside a
// built effect block, so its palette and colour-list references lead
// anywhere in that block. A module either refuses its data or draws: its
// palette reads stay inside the block and its text stays inside the
// manager's buffer and pages.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/module/vkm_text_table.h"
#include "tests/effect/module/TextModuleRig.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using fuzz::require;

constexpr uint32_t kCapacity = 256;

textfixture::TextRig& fonts() {
    static textfixture::TextRig* r = [] {
        textfixture::startObjectSystem();
        _sScene::initialize();
        return new textfixture::TextRig(kCapacity);
    }();
    return *r;
}

HyColorReal leafColour(uint8_t b) {
    const float v = static_cast<float>(b & 0xF) / 8.0f;
    return {v, 1.0f - v, (b & 0x10) != 0 ? 2.0f : 0.5f, (b & 0x20) != 0 ? -1.0f : 1.0f};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 4096) return 0;
    textfixture::TextRig& r = fonts();
    require(r.loaded);
    size_t count = 0;
    const VkmMomentumRow* rows = VkmTextMomentums(&count);
    const VkmMomentumRow& row = rows[data[0] % count];
    _sFont::_idEncoding = (data[0] >> 2) & 3;
    _vkmTextBox::setColorPalleteMax(data[1]);
    r.manager.ulTransformKind = (data[0] & 0x80) != 0 ? 0 : 1;

    textmodulerig::TextLeaf leaf(r, {"A$C3B$[0:05:CZ]\n$[9]", "", "\xE3\x81\x82$$\xff"});
    leaf.table->setDefaultDataVectorSize(2);
    dalvent_text_table_pelorin::DefaultData d;
    d.variant.value.s = -1234567;
    leaf.table->setDefaultData(0, d);

    effectbuilder::Param p;
    p.bytes.assign(data + 4, data + size);
    p.bytes.resize((p.bytes.size() + 3) & ~size_t{3});
    modulerig::Rig rig(p, 0.0f, static_cast<float>(data[3] & 7), data[3] >> 4);
    leaf.attach(rig);
    std::unique_ptr<_vkkMomBase> m(row.setUp(&rig.trunk, &rig.branch, &rig.leaf));
    if (!m) return 0;
    IzMatrix matrix;
    for (int i = 0; i < 8; ++i) {
        rig.leaf.subColor = leafColour(data[2] + i * (data[2] & 0xC0));
        IzMatrixUnit(&matrix);
        IzMatrixTranslateXYZ(&matrix, 300.5f, -20.25f + static_cast<float>(i), 1.0f);
        matrix[0] = static_cast<float>(data[1]) - 100.0f;
        m->_serverExec(&matrix, 1.0f);
        m->_serverDraw(&matrix, 1.0f);
        m->_advanceTime();
        require(r.manager.ulCharacterNumber <= kCapacity + 1);
        require(r.page().ulQuadNumber <= kCapacity);
        if (i == 4) m->initializeState(0.0f);
        if (i == 5) r.manager.draw();
    }
    // The frame's text: dropped, as a frame end without a pass draw would.
    r.manager.pSlot[0].pPage[0].ulQuadNumber = 0;
    r.manager.ulCharacterNumber = 0;
    r.manager.pWrite = r.manager.pBuffer;
    _sPrimitive::reset();
    r.pass.ulPacketNumber = 0;
    scenePacket::pPacketData = scenePacket::packet_list;
    _sFont::_idEncoding = _sFont::kENCODING_UTF8;
    _vkmTextBox::setColorPalleteMax(2);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    using effectbuilder::Param;
    // The tests' blocks without their references (null palettes: white).
    auto seed = [&](uint8_t module, const Param& p) {
        std::string s = {static_cast<char>(module), 2, 0x41, 0};
        s.append(reinterpret_cast<const char*>(p.bytes.data()), p.bytes.size());
        seeds->push_back(s);
    };
    textmodulerig::FontSetBlock font;
    seed(0, font.param());
    textmodulerig::TextBoxBlock box;
    box.align = 4;
    box.blend = 1;
    seed(1, box.param());
    seed(2, box.easyParam());
    box.text = 2;
    box.vertical = 1;
    seed(0x81, box.param());
    // Small integers read as references: lists pointing into the block.
    std::string list = {2, 16, 0x13, 0x21};
    const uint32_t words[] = {0, 0, 0, 100, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0x44, 0x10, 0x20};
    list.append(reinterpret_cast<const char*>(words), sizeof(words));
    seeds->push_back(list);
}
