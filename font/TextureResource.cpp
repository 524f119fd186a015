/*
 * Registers the embedded file field and its concrete class with the Libdalvent library.
 */
#include "font/TextureResource.h"

#include "font/Libdalvent.h"
#include "runtime/object/Reflection.h"

namespace dalvent {

PELORIN_VALUE_FIELD(TextureResource, file, "FilePrimitive", 1);
PELORIN_DEFINE_CLASS(TextureResource, Libdalvent, pelorin::CONCRETE);

}  // namespace dalvent
