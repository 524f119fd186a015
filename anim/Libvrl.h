// vrl::Libvrl: the animation library, "vrl" version 1001, which every class
// of the animation data belongs to.
#pragma once

#include "runtime/object/LibraryBase.h"

namespace vrl {

class Libvrl : public pelorin::Library<Libvrl> {
public:
    static constexpr int kVersion = 1001;

    const char* getLibraryName() const override;
    int getVersion() const override;
    // Only files of this very version.
    bool testVersion(int version) const override;
    // The library registers no extension of its own here: the registry
    // registers "vrl" when it starts (AnimDatabase::initialize).
};

}  // namespace vrl
