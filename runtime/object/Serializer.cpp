#include "runtime/object/Serializer.h"

#include <cstring>

#include "runtime/object/SerializeHandler.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

Extensible<Serializer::Handler>* Serializer::_pHandlerList = nullptr;

namespace {

// Holds the process-wide lock for a scope.
class TableLock {
public:
    TableLock() { kiv::Platform::lock(); }
    ~TableLock() { kiv::Platform::unlock(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
};

}  // namespace

void Serializer::initializeSerializer() {
    if (_pHandlerList == nullptr) _pHandlerList = new Extensible<Handler>();
}

void Serializer::terminateSerializer() {
    Extensible<Handler>* list = _pHandlerList;
    if (list == nullptr) return;
    uint32_t n = list->getSize();
    for (uint32_t i = 0; i < n; ++i) {
        SerializeHandler* handler = (*list)[i].handler;
        if (handler == nullptr) continue;
        // A handler registered for several extensions is destroyed once.
        for (uint32_t j = i; j < n; ++j)
            if ((*list)[j].handler == handler) (*list)[j].handler = nullptr;
        delete handler;
    }
    delete list;
    _pHandlerList = nullptr;
}

void Serializer::registerHandler(SerializeHandler* handler, const char* extension) {
    if (handler == nullptr || extension == nullptr) return;
    if (std::strlen(extension) > static_cast<size_t>(kMaxExtension)) {
        kiv::Platform::diagnosis(kiv::ERROR, "Serializer : extension <.%s> is longer than %d characters.\n",
                                 extension, kMaxExtension);
        return;
    }
    TableLock guard;
    if (_pHandlerList == nullptr) return;
    Handler entry{};
    std::strcpy(entry.extension, extension);
    entry.handler = handler;
    _pHandlerList->append(entry);
}

void Serializer::unregisterHandler(SerializeHandler* handler) {
    if (handler == nullptr) return;
    TableLock guard;
    if (_pHandlerList == nullptr) return;
    for (uint32_t i = 0; i < _pHandlerList->getSize(); ++i)
        if ((*_pHandlerList)[i].handler == handler) (*_pHandlerList)[i].handler = nullptr;
}

SerializeHandler* Serializer::getHandlerByExtension(const char* extension) {
    if (extension == nullptr) return nullptr;
    TableLock guard;
    if (_pHandlerList == nullptr) return nullptr;
    const Extensible<Handler>& list = *_pHandlerList;
    for (uint32_t i = 0; i < list.getSize(); ++i)
        if (list[i].handler != nullptr && std::strcmp(list[i].extension, extension) == 0) return list[i].handler;
    return nullptr;
}

int Serializer::getNumHandler() {
    TableLock guard;
    return _pHandlerList != nullptr ? static_cast<int>(_pHandlerList->getSize()) : 0;
}

SerializeHandler* Serializer::getHandler(int index) {
    TableLock guard;
    if (_pHandlerList == nullptr || index < 0 || static_cast<uint32_t>(index) >= _pHandlerList->getSize())
        return nullptr;
    return (*static_cast<const Extensible<Handler>*>(_pHandlerList))[static_cast<uint32_t>(index)].handler;
}

const char* Serializer::getHandlerExtension(int index) {
    TableLock guard;
    if (_pHandlerList == nullptr || index < 0 || static_cast<uint32_t>(index) >= _pHandlerList->getSize())
        return nullptr;
    return (*static_cast<const Extensible<Handler>*>(_pHandlerList))[static_cast<uint32_t>(index)].extension;
}

}  // namespace pelorin
