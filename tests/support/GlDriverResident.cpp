// AddressSanitizer builds only: keeps a GL driver loaded once it has been.
//
// Mesa unloads its driver when the display closes. What the driver's
// one-time set-up still holds at that point is then referenced from memory
// that is gone, and the leak check at exit reports it as a leak of an
// "unknown module". Kept resident, the driver's own data stays where the
// leak check looks, and a real leak inside it still has a module name that
// tests/support/gl-driver.supp can name.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

// Mesa's drivers: "<name>_dri.so", and the shared gallium core of newer ones.
bool isGlDriver(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* base = slash != nullptr ? slash + 1 : path;
    size_t length = std::strlen(base);
    const char suffix[] = "_dri.so";
    const size_t suffixLength = sizeof suffix - 1;
    if (length > suffixLength && std::strcmp(base + length - suffixLength, suffix) == 0) return true;
    return std::strncmp(base, "libgallium", 10) == 0;
}

}  // namespace

// Takes the place of the C library's dlclose for the whole process (the
// linker exports it from the program); everything else closes as before.
extern "C" int dlclose(void* handle) {
    using Close = int (*)(void*);
    static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
        isGlDriver(map->l_name)) {
        // Already loaded: this only marks it never to be unloaded.
        dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return next(handle);
}
