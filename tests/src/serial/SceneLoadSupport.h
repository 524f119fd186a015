// Helpers of the scene database loading tests: the object system and the
// renderer's table started, files of small databases written with the
// project's writer (with export and import symbols when asked), and a
// shader manager of the renderer's stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/ObjectDatabase.h"
#include "runtime/object/Serializer.h"
#include "src/serial/SceneDatabase.h"
#include "src/scene/Scene.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace loadtest {

using Bytes = std::vector<uint8_t>;

// A fresh table for each test (each runs in its own process).
inline void startScene() {
    serialtest::startObjectSystem();
    _sScene::initialize();
}

// The serializer's database written as a "qfo" file; root may be null when
// the database already lists its objects.
inline Bytes writeWith(pelorin::Serializer& serializer, pelorin::Object* root, const char* name) {
    auto* memory = new pelorin::MemoryStream();
    memory->initializeWriteBuffer(0);
    pelorin::Stream* chain = serializer.createStreamChain("file.qfo", true, memory);
    if (chain == nullptr) return {};
    const bool ok = serializer.serialize(root, "file.qfo", name, chain);
    chain->flush();
    Bytes out;
    const auto& buffer = memory->getWriteBuffer();
    if (ok && buffer.getSize() > 0) out.assign(buffer.getPtr(0), buffer.getPtr(0) + buffer.getSize());
    delete chain;
    return out;
}

inline _sSerial::_sSceneDatabase* emptyScene(uint32_t version = 0x04112904, uint32_t platform = 1) {
    auto* db = pelorin::createObject<_sSerial::_sSceneDatabase>();
    db->name.set("empty");
    db->version = version;
    db->platform = platform;
    return db;
}

inline Bytes fileOf(pelorin::Object* root, const char* name = "scene") {
    pelorin::Serializer serializer;
    return writeWith(serializer, root, name);
}

inline _sSerial::_sState* makeState(const char* name, const char* shaderName, uint32_t shaderDesc) {
    auto* state = pelorin::createObject<_sSerial::_sState>();
    state->name.set(name);
    state->shaderName.set(shaderName);
    state->shaderDesc = shaderDesc;
    return state;
}

// The states, in order, each held by the table with its creation reference.
inline void setStates(_sSerial::_sSceneDatabase* db, const std::vector<_sSerial::_sState*>& states) {
    db->state.setArraySize(static_cast<int32_t>(states.size()));
    for (size_t i = 0; i < states.size(); ++i) db->state.data[i] = states[i];
}

}  // namespace loadtest
