// PLACEHOLDER. The least of the renderer's shader manager (a shader lookup)
// and of the debug text overlay (_sFix) that the process skeleton and the
// scene library call, so that the programs start and shut down in order.
// Each piece is replaced by its own module when that lands (src/scene, the
// overlay in src/system): delete the matching declaration here and include
// the real header instead. The names and signatures are those the real
// modules will have.
#pragma once

#include <cstdint>

#include "src/scene/Debug.h"
#include "src/scene/MatrixStack.h"

// A shader known by name and descriptor. The real one wraps a Cg program.
class _sShader {
public:
    _sShader(const char* name, uint32_t desc);
    const char* getName() const { return name; }
    uint32_t getDesc() const { return desc; }

private:
    char name[64];
    uint32_t desc;
};

// The shader lookups scene databases use when they attach shaders to their
// states. Shaders are added by hand; the real manager loads them.
class _sShaderManager {
public:
    static constexpr int kMaxShader = 64;

    ~_sShaderManager();
    // Nothing to load: shaders are added by hand.
    bool initialize() { return true; }
    void terminate() {}
    // False when the table is full or memory runs out.
    bool addShader(const char* name, uint32_t desc);
    _sShader* getShaderByName(const char* name) const;
    _sShader* getShaderByDesc(uint32_t desc) const;
    // The shader of descriptor 2 stands in for every descriptor.
    _sShader* getReplacementShader(uint32_t desc) const;

private:
    _sShader* shaders[kMaxShader] = {};
    int count = 0;
};

class _sFix {
public:
    static void setPosition(uint32_t x, uint32_t y);
    static void execute();
    static void terminate();
};
