#include "src/serial/TextureImage.h"

#include "runtime/object/Reflection.h"
#include "src/serial/SerialLibrary.h"

namespace _sSerial {

// The blob is read straight into the member: a temporary would hold a second
// copy of every image while a file loads.
class _sTextureImage::fileField final
    : public pelorin::PrimitiveMember<_sTextureImage::fileField, _sTextureImage, _sFile, &_sTextureImage::file> {
public:
    static constexpr const char* kTypeName = "_sFile";
    static _sFile initialValue() { return _sFile(); }
    bool restore(pelorin::Object* holder, pelorin::PrimitiveOperator& in) const override {
        in >> static_cast<_sTextureImage*>(holder)->file;
        return !in.failed();
    }
    PELORIN_PP_FIELD_TAIL(_sTextureImage, file, 1)
};
PELORIN_VALUE_FIELD(_sTextureImage, maxMipmapLevel, "u8", 0);
PELORIN_VALUE_FIELD(_sTextureImage, fileName, "pelorin::String", 0);
PELORIN_DEFINE_CLASS(_sTextureImage, Lib_sSerial, pelorin::CONCRETE);

const char* _sTextureImage::getFileName() const {
    const char* text = fileName.getPtr(0);
    return text == nullptr || text[0] == '\0' ? nullptr : text;
}

}  // namespace _sSerial
