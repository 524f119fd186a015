// dalvent::Libdalvent: the font library, "dalvent", which every class of the
// font databases belongs to, with the file kinds "dxo" and "dxz".
#pragma once

#include "runtime/object/LibraryBase.h"

namespace dalvent {

class Libdalvent : public pelorin::Library<Libdalvent> {
public:
    static constexpr int kVersion = 0x20051031;
    // The oldest version whose files this one reads.
    static constexpr int kOldestVersion = 0x20050323;

    const char* getLibraryName() const override;
    int getVersion() const override;
    // kOldestVersion to kVersion.
    bool testVersion(int version) const override;
    // "dxo": a chunk file; "dxz": the same under LZW.
    static void registerExtensions(bool remove);
};

}  // namespace dalvent
