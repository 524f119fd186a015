// Fuzz target: compiled program text through the constant table's "#var"
// parser. Every record it keeps must be whole: at least one element, 1 to 4
// components, a known kind, and the standard slots inside the slot count.
#include <cstdint>
#include <string>
#include <vector>

#include "src/scene/GL/ShaderConstant.h"
#include "src/scene/GL/ShaderConstantTable.h"

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    _sShaderConstantTable table;
    require(table.initialize(text.c_str(), size % 2 == 0));
    require(table.getSlotNumber() == table.getParameterNumber() + _sShaderConstantTable::kStandardSlotNumber);
    for (uint32_t i = 0; i < table.getSlotNumber() + 2; ++i) {
        const auto& p = table.getSlot(i);
        if (p.paramKind == _sShaderConstantTable::PARAM_UNSET) continue;
        require(p.elementNumber >= 1 && p.componentNumber >= 1 && p.componentNumber <= 4);
        require(p.paramKind >= _sShaderConstantTable::PARAM_TEXTURE_UNIT && p.paramKind <= _sShaderConstantTable::PARAM_CONSTANT);
    }
    for (const char* name : _sShaderConstant::aConstantName) {
        _sShaderConstantTable::ShaderParam p = _sShaderConstantTable::kUnsetParam;
        table.getParameter(name, &p);
    }
    // Slots past the count are refused.
    require(!table.addShaderParamID("mtxWorld", table.getSlotNumber()));
    require(table.addShaderParamID("mtxWorld", table.getSlotNumber() - 1));
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back(
        "!!ARBvp1.0\n#var float3 _Input.Position : $vin.ATTR0 : ATTR0 : 0 : 1\n"
        "#var float4 _Input.Weight1 : $vin.ATTR7 : ATTR10 : 1 : 1\n"
        "#var float4x4 mtxWorldViewProj :  : c[0], 4 : -1 : 1\n"
        "#var float4 aLightDirection[0] :  : c[10] : -1 : 0\n#var float4 aLightDirection[1] :  : c[11] : -1 : 1\n"
        "#var float4 aLightDirection[2] :  : c[12] : -1 : 1\n#var sampler2D tColor0 :  : texunit 3 : -1 : 1\n"
        "#var float3 _Input.Normal : $vin.NORMAL : NORMAL : 2 : 1\n#var float fOpacity :  : c[7] : -1 : 1\nEND\n");
    seeds->push_back("#var float4 a :  : c[2147483647], 99999999999 : -1 : 12345678901\n#var x y : : : :\n#var \n");
}
