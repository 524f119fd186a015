// PLACEHOLDER: see EngineStandIn.h. Replaced piece by piece by the shader
// manager and the overlay.
#include "src/system/EngineStandIn.h"

#include <cstring>

_sShader::_sShader(const char* text, uint32_t descriptor) : desc(descriptor) {
    std::strncpy(name, text != nullptr ? text : "", sizeof(name) - 1);
    name[sizeof(name) - 1] = '\0';
}

_sShaderManager::~_sShaderManager() {
    for (int i = 0; i < count; ++i) delete shaders[i];
}

bool _sShaderManager::addShader(const char* text, uint32_t descriptor) {
    if (count >= kMaxShader) return false;
    _sShader* shader = new _sShader(text, descriptor);
    if (shader == nullptr) return false;
    shaders[count++] = shader;
    return true;
}

_sShader* _sShaderManager::getShaderByName(const char* text) const {
    if (text == nullptr) return nullptr;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(shaders[i]->getName(), text) == 0) return shaders[i];
    return nullptr;
}

_sShader* _sShaderManager::getShaderByDesc(uint32_t descriptor) const {
    for (int i = 0; i < count; ++i)
        if (shaders[i]->getDesc() == descriptor) return shaders[i];
    return nullptr;
}

_sShader* _sShaderManager::getReplacementShader(uint32_t) const { return getShaderByDesc(2); }

void _sFix::setPosition(uint32_t, uint32_t) {}

void _sFix::execute() {}

void _sFix::terminate() {}
