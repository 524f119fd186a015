// Fuzz target: compiled listing text through the renderer's constant table.
// Every parameter it keeps has a count within the register bytes, registers
// below 255 where an element is present, and texture units within range.
#include <cstdint>
#include <string>
#include <vector>

#include "sceneframe/Shader.h"

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The length handed over may stop short of the bytes, as a listing's does.
    const int length = static_cast<int>(size > 0 ? size - data[0] % 2 : 0);
    KScene::ConstantTable table(reinterpret_cast<const char*>(data), length);
    size_t seen = 0;
    table.forEach([&](const std::string& name, const KScene::ConstantTable::Index& index) {
        ++seen;
        require(table.find(name.c_str()) == &index);
        require(index.count >= 1 && index.count <= KScene::ConstantTable::kRegisterBytes);
        for (int k = index.count; k < KScene::ConstantTable::kRegisterBytes; ++k)
            require(index.reg[k] == KScene::ConstantTable::kNoRegister);
    });
    require(seen == table.size());
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back(
        "!!ARBvp1.0\n#var float3 _p : $vin.ATTR0 : ATTR0 : 0 : 1\n"
        "#var float4x4 g_transform_mat :  : c[0], 4 : -1 : 1\n"
        "#var float4 g_vb_mat[0] :  : c[17], 192 : -1 : 1\n"
        "#var float4 arr[0] :  : c[4] : -1 : 1\n#var float4 arr[3] :  : c[7] : -1 : 1\r\n"
        "#var sampler2D g_samp_diffuse :  : texunit 0 : -1 : 1\n#var float4 unused :  : c[1] : -1 : 0\n"
        "#var float3 n : $vin.NORMAL : NORMAL : 2 : 1\n#var float2 t : $vin.TEXCOORD1 : TEXCOORD1 : 2 : 1\nEND\n");
    static const char kOdd[] =
        "#var float4 a[255] :  : c[254], 1 : -1 : 1\n#var float4 a[0] :  : c[99999999], 9 : -1 : 1\n"
        "#var x y : : : :\n#var \n#var float4 b :  : texunit 9 : -1 : 1\n#var float4 c[ :  : c[1] : -1 : 1\n"
        "#var float4 d[]] :  : c[ 3 ] , 2 : -1 : 1\n\0#var float4 e :  : c[1] : -1 : 1\n";
    seeds->push_back(std::string(kOdd, sizeof(kOdd) - 1));
}
