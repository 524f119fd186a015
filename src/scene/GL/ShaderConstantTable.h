// The constant table of one GL program: every parameter that the program's
// "#var" comment lines declare and reference, 42 fixed slots for the
// standard constants (the names of _sShaderConstant::aConstantName) and the
// uploads into the program's local parameters.
//
// A "#var" line reads: "#var", a blank, the type, a blank, the name, then
// four fields after colons: semantic, resource, parameter number and the
// referenced flag, for example
//   #var float4x4 mtxWorldViewProj :  : c[0], 4 : -1 : 1
// A resource "c[n]" (with ", k" registers per element) is a constant
// register, "texunit n" a texture unit, and " ATTRn ", " POSITION " and the
// like a vertex attribute. Lines of another shape are ignored.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "src/serial/Math.h"

namespace _sSerial {
class _sTexture;
}

class _sShaderConstantTable {
public:
    struct ShaderParam {
        int32_t paramIndex;       // register, texture unit or attribute; -1 when absent
        int32_t elementNumber;    // array elements, 1 for a single parameter
        int32_t componentNumber;  // 1 to 4, from the type name
        int32_t registerNumber;   // registers one element occupies
        int32_t paramKind;        // PARAM_KIND
    };
    enum PARAM_KIND : int32_t {
        PARAM_TEXTURE_UNIT = 0,
        PARAM_VERTEX_INPUT = 1,
        PARAM_CONSTANT = 2,
        PARAM_UNSET = 3,
    };
    static constexpr ShaderParam kUnsetParam = {-1, 0, 0, 0, PARAM_UNSET};
    static constexpr uint32_t kStandardSlotNumber = 42;
    static constexpr uint32_t kMaxIntArray = 256;

    _sShaderConstantTable() = default;
    ~_sShaderConstantTable();
    _sShaderConstantTable(const _sShaderConstantTable&) = delete;
    _sShaderConstantTable& operator=(const _sShaderConstantTable&) = delete;

    // Reads the program text's "#var" lines, then fills the standard slots.
    // Slot count = parameters + 42. Uploads go to the vertex program target
    // when vertexFlag is set, else to the fragment program target.
    bool initialize(const char* programText, bool vertexFlag);
    void parseAsm(std::string_view programText);
    void parseLine(std::string_view line);

    // The record of the name; only paramIndex (-1) when there is none.
    void getParameter(const char* name, ShaderParam* out) const;
    // Copies the name's record (or paramIndex -1) into a free slot. False,
    // and nothing written, for a slot at or past the slot count.
    bool addShaderParamID(const char* name, uint32_t slot);
    void destroy();

    // The slot's record; the unset record past the slot count.
    const ShaderParam& getSlot(uint32_t slot) const;
    uint32_t getSlotNumber() const { return slotNumber; }
    size_t getParameterNumber() const { return paramMap.size(); }
    bool isVertexTable() const { return vertexFlag; }

    // Uploads from the record's paramIndex on, one local parameter per
    // register.
    void setVector(const ShaderParam& record, const _sSerial::_sVector4d& vector) const;
    void setInt(const ShaderParam& record, int32_t value) const;
    void setFloat(const ShaderParam& record, float value) const;
    void setFloatArray(const ShaderParam& record, uint32_t n, const float* values) const;
    // False, and nothing uploaded, for more than kMaxIntArray values.
    bool setIntArray(const ShaderParam& record, uint32_t n, const int32_t* values) const;
    void setVectorArray(const ShaderParam& record, uint32_t n, const _sSerial::_sVector4d* vectors) const;
    // Columns 0 to 3 into four registers; the flag changes nothing.
    void setMatrix44(const ShaderParam& record, bool transpose, const _sSerial::_sMatrix44& matrix) const;
    // Textures are bound by the render state, not through the table.
    void setTexture(const ShaderParam& record, const _sSerial::_sTexture* texture) const;

private:
    std::map<std::string, ShaderParam, std::less<>> paramMap;
    ShaderParam* slots = nullptr;
    uint32_t slotNumber = 0;
    bool vertexFlag = false;
};
