// Fuzz target: text boxes over arbitrary 16-bit text with a variable table
// of every type. The first four bytes set the box (vertical, kinsoku,
// alignment, world or screen, size); the rest are the units, little end
// first. Whatever the text, the layout ends, stays within the manager's
// buffer and pages, and leaves the box where it was.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "src/scene/FontTextBox.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/src/scene/TextFixture.h"

namespace {

using fuzz::require;

// Sizes the rig and also serves as the limit in the checks after layout, so the two cannot drift
// apart.
constexpr uint32_t kCapacity = 512;

// Built on the first call and kept for the whole process, since the object system and the scene
// must be started before the rig exists. State left in it carries over to the next input unless it
// is reset.
textfixture::TextRig& rig() {
    static textfixture::TextRig* r = [] {
        textfixture::startObjectSystem();
        _sScene::initialize();
        return new textfixture::TextRig(kCapacity);
    }();
    return *r;
}

// Besides ordinary values, entry 4 is a string variable with a null pointer and entry 5 has a type
// number forced in by a cast. Entry 3 contains control sequences and line feeds of its own.
std::vector<_sFontDef::Variant> variables() {
    std::vector<_sFontDef::Variant> v(6);
    v[0].type = _sFontDef::kTYPE_SIGNED_INTEGER;
    v[0].value.s = -1234567;
    v[1].type = _sFontDef::kTYPE_UNSIGNED_INTEGER;
    v[1].value.u = 4000000000u;
    v[2].type = _sFontDef::kTYPE_FLOAT;
    v[2].value.f = -3.14159e30f;
    v[3].type = _sFontDef::kTYPE_STRING;
    v[3].value.str = "a$nb\n\nc$Cx\x01";
    v[4].type = _sFontDef::kTYPE_STRING;
    v[4].value.str = nullptr;
    v[5].type = static_cast<_sFontDef::VariantTypeID>(9);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 8192) return 0;
    textfixture::TextRig& r = rig();
    require(r.loaded);
    static const std::vector<_sFontDef::Variant> table = variables();

    _sFontTextBox box(&r.manager, 0, (data[0] & 1) != 0, (data[0] & 2) != 0);
    box.ulAlign = data[1] % 10;
    // Bytes 0 to 255 give -20 to 490, so empty and negative boxes occur too: 10 gives 0 and 0
    // gives -20. The height works the same way.
    box.fWidth = static_cast<float>(data[2]) * 2.0f - 20.0f;
    box.fHeight = static_cast<float>(data[3]) * 2.0f - 20.0f;
    box.fSpaceX = (data[0] & 4) != 0 ? -3.0f : 1.0f;
    box.fX = 100.0f;
    box.fY = 200.0f;
    box.pVariant = (data[0] & 8) != 0 ? nullptr : table.data();
    // The count stays at 6 even when pVariant is null, so the layout also meets a missing table
    // with a nonzero count.
    box.ulVariantNumber = static_cast<uint32_t>(table.size());
    r.manager.ulTransformKind = (data[0] & 16) != 0 ? 0 : 1;

    const size_t n = (size - 4) / 2;
    // The extra zero unit ends the text. An odd trailing byte is dropped by the division above.
    std::vector<unsigned short> units(n + 1, 0);
    for (size_t i = 0; i < n; ++i) units[i] = static_cast<unsigned short>(data[4 + 2 * i] | data[5 + 2 * i] << 8);
    box.putTextCore(units.data());

    require(box.fX == 100.0f && box.fY == 200.0f);
    require(r.manager.ulCharacterNumber <= kCapacity + 1);
    // Checked before draw, because drawing must empty the page, as the check after it demands.
    require(r.page().ulQuadNumber <= kCapacity);
    r.manager.draw();
    require(r.page().ulQuadNumber == 0);
    // The rig and the packet list outlive this call, so they are wound back here; otherwise
    // packets would pile up from input to input.
    _sPrimitive::reset();
    r.pass.ulPacketNumber = 0;
    scenePacket::pPacketData = scenePacket::packet_list;
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    const char16_t* texts[] = {
        u"P$$Q$xR\r\nS\rT\n$C3X$CZX$c",
        u"$[0::C]$[1:12:CZ]$[2:.2]$[3::UL]$[4]$[5]$[99]$[]",
        u"\u300CABCDE\u3002\u3002FGHIJ\uFF5D\u300C\u300C\u300CK",
        u"$[0:-99999999999999:CCCCCCCCCCCCCCCCC]$[3:%n%s*]",
        u"\x01\x0A\x01$[]",
    };
    // Each row is the four setting bytes. For example, 3, 4, 30, 255 sets the two lowest flags,
    // alignment 4, width 40 and height 490.
    const uint8_t configs[][4] = {{0, 0, 60, 60}, {3, 4, 30, 255}, {17, 8, 0, 0}, {31, 9, 255, 40}};
    for (const char16_t* t : texts) {
        for (const auto& c : configs) {
            std::string seed(reinterpret_cast<const char*>(c), 4);
            for (const char16_t* p = t; *p != 0; ++p) {
                // Low byte first, the order in which the target joins the units again.
                seed.push_back(static_cast<char>(*p & 0xFF));
                seed.push_back(static_cast<char>(*p >> 8));
            }
            seeds->push_back(seed);
        }
    }
}
