/*
 * Keeps lighting state in a fixed array of packs used as a stack, so a draw can change lights and
 * have the earlier ones back afterwards. SetStackCount allocates the array and Init fills it with
 * lights up front, which lets Push copy values into existing objects. The slot calls work on
 * `current`, which follows packs[depth], while Release names its level itself. ServerExec only
 * moves back to the first pack; claims made there stay until Release or Init clears them.
 */
#include "effect/runtime/vkk_light_server.h"

#include "src/scene/Debug.h"

namespace {

VkkLightServer* g_defaultLightServer = nullptr;

HyLight* newLight() {
    auto* light = new HyLight();
    if (light != nullptr) light->color[0] = light->color[1] = _sSerial::_sVector4d::zero;
    return light;
}

}  // namespace

VkkLightServer::VkkLightServer() {
    status &= kSTATUS_LOW_MASK;
    SetStackCount(kDefaultStackCount);
}

VkkLightServer::~VkkLightServer() { releasePacks(); }

void VkkLightServer::releasePacks() {
    // Each pack owns its nine lights. The link pointer is not deleted because it points into this
    // same array.
    for (uint32_t i = 0; i < stackCount && packs != nullptr; ++i) {
        delete packs[i].ambient;
        for (HyLight* light : packs[i].lights) delete light;
    }
    delete[] packs;
    packs = nullptr;
    current = nullptr;
    stackCount = 0;
    depth = 0;
}

void VkkLightServer::SetStackCount(uint32_t n) {
    if (IsFailed()) return;
    releasePacks();
    if (n == 0) return;
    // The trailing parentheses zero the new packs. Init depends on that, since it creates a light
    // only where the pointer is null.
    packs = new _VkkLightPack[n]();
    if (packs == nullptr) {
        SetFailed();
        return;
    }
    stackCount = n;
    current = &packs[0];
    Init();
}

void VkkLightServer::Init() {
    for (uint32_t i = 0; i < stackCount; ++i) {
        _VkkLightPack& pack = packs[i];
        // On a repeated call the existing lights are kept with their colours; only links, claims
        // and permissions go back to their defaults.
        pack.link = nullptr;
        if (pack.ambient == nullptr) pack.ambient = newLight();
        if (pack.ambient == nullptr) SetFailed();
        for (int s = 0; s < kLights; ++s) {
            if (pack.lights[s] == nullptr) pack.lights[s] = newLight();
            if (pack.lights[s] == nullptr) SetFailed();
            pack.used[s] = 0;
            pack.permitted[s] = 1;
        }
        pack.ambientUsed = 0;
    }
}

void VkkLightServer::ServerExec() {
    if (IsFailed()) return;
    depth = 0;
    current = packs;
}

void VkkLightServer::copyPack(_VkkLightPack* destination, const _VkkLightPack* source) {
    if (destination->ambient != nullptr) {
        destination->ambient->type = 0;
        if (source->ambient != nullptr) {
            destination->ambient->color[0] = source->ambient->color[0];
            destination->ambient->color[1] = source->ambient->color[1];
        }
    }
    destination->ambientUsed = source->ambientUsed;
    for (int s = 0; s < kLights; ++s) {
        // Values are copied, not pointers, so both packs keep their own lights. A slot with a
        // light missing on either side is skipped along with its flags.
        HyLight* to = destination->lights[s];
        const HyLight* from = source->lights[s];
        if (to == nullptr || from == nullptr) continue;
        destination->used[s] = source->used[s];
        destination->permitted[s] = source->permitted[s];
        to->type = from->type;
        to->direction = from->direction;
        to->color[0] = from->color[0];
        to->color[1] = from->color[1];
    }
}

int VkkLightServer::Push() {
    if (IsFailed()) return 0;
    // The first pack is the base, so 20 packs allow 19 pushes: at depth 19 the test is 20 >= 20.
    // It also catches a count of 0, before the null array is indexed.
    if (depth + 1 >= stackCount) {
        SetFailed();
        _sDebug::putConsole("VkkLightServer Stack Over");
        return 0;
    }
    _VkkLightPack* below = &packs[depth];
    ++depth;
    current = &packs[depth];
    copyPack(current, below);
    current->link = below;
    return 1;
}

int VkkLightServer::Pop() {
    if (IsFailed() || depth == 0) return 0;
    // The pack below was left as it was at the push; whatever the draw did
    // to the lights stays in the popped pack.
    --depth;
    current = &packs[depth];
    return 1;
}

int VkkLightServer::PublishID() {
    if (IsFailed() || current == nullptr) return -1;
    for (int s = 0; s < kLights; ++s) {
        // The lowest free slot wins: with slot 0 used and slot 1 not permitted, the answer is 2.
        // Push copies the used flags, so a nested level does not hand out slots claimed below it.
        if (current->lights[s] != nullptr && current->permitted[s] != 0 && current->used[s] == 0) {
            current->used[s] = 1;
            return s;
        }
    }
    return -1;
}

int VkkLightServer::CheckAmbientID() const {
    if (IsFailed()) return 0;
    return current == nullptr || current->ambientUsed == 0 ? 1 : 0;
}

void VkkLightServer::SetPermission(uint32_t slot, uint32_t flag) {
    if (IsFailed() || current == nullptr || slot >= kLights) return;
    current->permitted[slot] = flag;
}

void VkkLightServer::Release(uint32_t slot, uint32_t level) {
    // The level counts from the bottom of the stack, not from the current pack.
    if (IsFailed() || level >= stackCount) return;
    _VkkLightPack& pack = packs[level];
    if (slot < kLights) {
        pack.used[slot] = 0;
        return;
    }
    pack.ambientUsed = 0;
    if (pack.ambient != nullptr) pack.ambient->color[0] = {0.0f, 0.0f, 0.0f, 1.0f};
}

HyLight* VkkLightServer::GetLight(uint32_t slot) const {
    if (IsFailed() || current == nullptr) return nullptr;
    return slot < kLights ? current->lights[slot] : current->ambient;
}

int VkkSetDefaultLightServer(VkkLightServer* server) {
    // The first server registered stays until VkkEraseDefaultLightServer, which clears the pointer
    // without deleting the server.
    if (g_defaultLightServer != nullptr) return 0;
    g_defaultLightServer = server;
    return 1;
}

void VkkEraseDefaultLightServer() { g_defaultLightServer = nullptr; }

VkkLightServer* _vkkGetDefaultLightServer() { return g_defaultLightServer; }
