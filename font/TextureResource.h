// dalvent::TextureResource: the glyph pages of a font as one embedded scene
// file whose textures are the pages, in page order.
#pragma once

#include "font/FilePrimitive.h"
#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/Object.h"

namespace dalvent {

class TextureResource : public pelorin::Object {
    PELORIN_CLASS(dalvent, TextureResource, pelorin::Object, file)

public:
    FilePrimitive file;
};

}  // namespace dalvent
