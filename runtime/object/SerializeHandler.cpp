#include "runtime/object/SerializeHandler.h"

namespace pelorin {

SerializeHandler::~SerializeHandler() = default;

}  // namespace pelorin
