// pelorin::LibraryBase, the base of every library of reflected classes, and
// the library pattern: Library<Lib> gives a library class its one object,
// made and registered on first use, and PELORIN_DEFINE_LIBRARY its
// registration node.
//
//     class LibScene : public pelorin::Library<LibScene> {
//     public:
//         const char* getLibraryName() const override { return "scene"; }
//         int getVersion() const override { return 7; }
//         bool testVersion(int v) const override { return v == 7; }
//         static void registerExtensions(bool remove) {
//             PELORIN_EXTENSION(remove, qfo, pelorin, SerializeHandlerBinary);
//         }
//     };
//     PELORIN_DEFINE_LIBRARY(LibScene);   // in the source file, in its namespace
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "runtime/object/NonCopyable.h"
#include "runtime/object/Object.h"
#include "runtime/object/ObjectSystem.h"
#include "runtime/object/SelfRegister.h"
#include "runtime/object/SerializeHandler.h"
#include "runtime/object/Serializer.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

class LibraryBase : public NonCopyable {
public:
    virtual const char* getLibraryName() const = 0;
    virtual int getVersion() const = 0;
    // True when the library reads objects written by that version of it.
    virtual bool testVersion(int version) const = 0;
    virtual ~LibraryBase();

    // Libraries are built in blocks from kiv::Platform::malloc.
    static void* operator new(size_t size) noexcept {
        return size <= UINT32_MAX ? kiv::Platform::malloc(static_cast<uint32_t>(size)) : nullptr;
    }
    static void operator delete(void* p) { kiv::Platform::free(p); }

    // The version of the object system itself.
    static int getSystemVersion() { return 0x10000; }
    // Ends the process with "obsolete system!" and status 1 when the version
    // is below the one libraries are built for.
    static void requireSystemVersion(int version);

    // Position in the registry's library list.
    int32_t getIndex() const { return _index; }

protected:
    LibraryBase() = default;

private:
    friend class ObjectSystem;

    int32_t _index = -1;
};

template <class Lib>
class Library : public LibraryBase {
public:
    // The one library object; null until registered.
    inline static Lib* _pLibrary = nullptr;

    // Creates the library object, registers it with the registry and its
    // file handlers with the serializer; nothing when it exists or there is
    // no registry.
    static void registerLibrary();
    // Removes the file handlers and unregisters (destroys) the library.
    static void unregisterLibrary();
    // The library, registered first if needed; null without a registry.
    static Lib* getLibrary() {
        if (_pLibrary == nullptr) registerLibrary();
        return _pLibrary;
    }
    // A library with file kinds hides this with its own.
    static void registerExtensions(bool /*remove*/) {}

protected:
    Library() = default;
};

template <class Lib>
void Library<Lib>::registerLibrary() {
    if (_pLibrary != nullptr) return;
    requireSystemVersion(getSystemVersion());
    ObjectSystem* system = Object::getObjectSystem();
    if (system == nullptr) return;
    void* block = kiv::Platform::malloc(sizeof(Lib));
    if (block == nullptr) return;
    _pLibrary = ::new (block) Lib();
    system->registerLibrary(_pLibrary);
    Lib::registerExtensions(false);
}

template <class Lib>
void Library<Lib>::unregisterLibrary() {
    if (_pLibrary == nullptr) return;
    Lib::registerExtensions(true);
    if (ObjectSystem* system = Object::getObjectSystem()) system->unregisterLibrary(_pLibrary);
    _pLibrary = nullptr;
}

template <class Lib>
class LibraryRegister final : public SelfRegister {
public:
    LibraryRegister() {
        if (Object::getObjectSystem() != nullptr) Lib::registerLibrary();
    }
    // At exit, a library still registered with a live registry gives up its
    // handlers and its registration.
    ~LibraryRegister() override {
        if (Object::getObjectSystem() != nullptr && Lib::_pLibrary != nullptr) Lib::unregisterLibrary();
    }
    void doRegister() override { Lib::registerLibrary(); }
};

// One row of a library's registerExtensions: makes a handler of class H and
// registers it for the extension, or unregisters and destroys it.
template <class H>
void registerExtension(SerializeHandler*& slot, const char* extension, bool remove) {
    if (remove) {
        if (slot == nullptr) return;
        Serializer::unregisterHandler(slot);
        delete slot;
        slot = nullptr;
    } else if (slot == nullptr) {
        void* block = kiv::Platform::malloc(sizeof(H));
        if (block == nullptr) return;
        slot = ::new (block) H();
        Serializer::registerHandler(slot, extension);
    }
}

}  // namespace pelorin

// The registration node of library Lib: Lib##Register and its static object
// __g##Lib##Register. Used once, in Lib's source file, in Lib's namespace.
#define PELORIN_DEFINE_LIBRARY(Lib)                      \
    using Lib##Register = ::pelorin::LibraryRegister<Lib>; \
    static Lib##Register __g##Lib##Register

// One row of registerExtensions(remove): extension ext handled by a new N::H,
// kept in the function-local _pExHnd_<ext>__<N>__<H>.
#define PELORIN_EXTENSION(remove, ext, N, H)                                                     \
    do {                                                                                         \
        static ::pelorin::SerializeHandler* _pExHnd_##ext##__##N##__##H = nullptr;               \
        ::pelorin::registerExtension<::N::H>(_pExHnd_##ext##__##N##__##H, #ext, (remove));       \
    } while (0)
