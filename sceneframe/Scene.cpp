#include "sceneframe/Scene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <cstring>

#include "sceneframe/Batch.h"
#include "sceneframe/Bone.h"
#include "sceneframe/Fix.h"
#include "sceneframe/Framework.h"
#include "sceneframe/PendingLight.h"
#include "sceneframe/ShaderMain.h"
#include "sceneframe/SceneDatabase.h"
#include "src/scene/Debug.h"
#include "src/scene/Scene.h"
#include "src/serial/Bone.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/Skeleton.h"
#include "src/serial/Texture.h"
#include "src/system/System.h"

namespace KScene {

Scene* Scene::instance_ = nullptr;

namespace {

// A database's destructor (main thread, in a manager run) withdraws its
// requests while the game thread may be adding to the game-side list.
std::mutex requestLock;

struct ExecuteLock {
    ExecuteLock() { Framework::lockExecute(); }
    ~ExecuteLock() { Framework::unlockExecute(); }
    ExecuteLock(const ExecuteLock&) = delete;
    ExecuteLock& operator=(const ExecuteLock&) = delete;
};

// "Shader not found", in EUC-JP.
constexpr const char kShaderNotFound[] = "\xa5\xb7\xa5\xa7\xa1\xbc\xa5\xc0\xa4\xac\xa4\xdf\xa4\xc4\xa4\xab\xa4\xea\xa4\xde\xa4\xbb\xa4\xf3";

bool named(const char* name, const char* wanted) { return name != nullptr && std::strcmp(name, wanted) == 0; }

}  // namespace

void DofParam::set(float a, float b, float c) {
    value[0] = a;
    value[1] = b;
    value[2] = c != 0.0f ? -b / c : 0.0f;
    value[3] = c;
}

void Scene::initialize(const RenderConfig* config) {
    bufferIndex_ = 0;
    updateRequests_[0].clear();
    updateRequests_[1].clear();
    if (instance_ == nullptr) instance_ = new Scene(config);
}

void Scene::terminate() {
    updateRequests_[0].clear();
    updateRequests_[1].clear();
    delete instance_;
}

Scene::Scene(const RenderConfig* config) {
    Fix::initialize();
    if (config != nullptr) config_ = *config;
    if (std::FILE* probe = std::fopen("shader/main_p.fx", "rb")) {
        std::fclose(probe);
        shaderFolder_ = "shader";
    } else if (const char* kiv = std::getenv("KIV_DIR")) {
        shaderFolder_ = std::string(kiv) + "/shader";
    }
    if (shaderFolder_.empty()) {
        _sDebug::putConsole(kShaderNotFound);
    } else {
        loadShader(shaderFolder_.c_str());
    }
    _sSerial::_sSceneDatabase::_fpPostCreate = &Scene::createDatabaseCallBack;
    _sSerial::_sSceneDatabase::_fpPreDestroy = &Scene::destroyDatabaseCallBack;
    light_ = new Light();
    windowWidth_ = static_cast<int>(_sSystem::ulWindowSizeX);
    windowHeight_ = static_cast<int>(_sSystem::ulWindowSizeY);
    frameBuffer_ = _sScene::_pPrimaryFrameBuffer;

    const uint32_t option = config_.option;
    auto on = [option](uint32_t offBit) { return (option & offBit) == 0; };
    if (on(RenderConfig::OPTION_NO_GLARE)) feature |= FEATURE_GLARE;
    if (on(RenderConfig::OPTION_NO_DEFORMABLE)) feature |= FEATURE_HAIR;
    if (on(RenderConfig::OPTION_NO_DEPTH_OF_FIELD)) feature |= FEATURE_DEPTH_OF_FIELD;
    if (on(RenderConfig::OPTION_NO_RENDERER_FEATURE)) feature |= FEATURE_AFTERIMAGE;
    if (on(RenderConfig::OPTION_NO_COLOR_CONVERSION)) {
        feature |= FEATURE_COLOR_CONVERSION;
        colourConversion_ = _sSerial::_sMatrix34::unit;
    }
    if (on(RenderConfig::OPTION_NO_NOISE_SHADER)) feature |= FEATURE_NOISE;
    if (on(RenderConfig::OPTION_NO_SELF_SHADOW)) {
        feature |= FEATURE_SELF_SHADOW;
        if (on(RenderConfig::OPTION_NO_HARDWARE_SELF_SHADOW)) feature |= FEATURE_HARDWARE_SHADOWMAP;
    }
    if (on(RenderConfig::OPTION_NO_PLANAR_SHADOW)) feature |= FEATURE_PLANAR_SHADOW;
}

Scene::~Scene() {
    delete light_;
    light_ = nullptr;
    Fix::terminate();
    _sSerial::_sSceneDatabase::_fpPostCreate = nullptr;
    _sSerial::_sSceneDatabase::_fpPreDestroy = nullptr;
    instance_ = nullptr;
    for (auto& entry : boneMap_) delete entry.second;
    boneMap_.clear();
    // The instances went with the bones; their variants go with the sources.
    if (shaderMain_ != nullptr) {
        shaderMain_.reset();
        Shader::finish();
    }
}

// A missing source gives the diagnostic and the program runs on. The main
// shader needs only its own two; without them no model draws.
void Scene::loadShader(const char* folder) {
    static const char* const kSources[] = {"main_v.fx",      "main_p.fx",      "no_transform_v.fx",
                                           "convolution_p.fx", "synthesis_v.fx", "synthesis_p.fx"};
    std::unique_ptr<char[]> source[std::size(kSources)];
    int size[std::size(kSources)] = {};
    shaderSourcesRead_ = true;
    for (std::size_t i = 0; i < std::size(kSources); ++i) {
        source[i].reset(loadFile(size[i], (std::string(folder) + "/" + kSources[i]).c_str()));
        if (source[i] == nullptr) {
            _sDebug::putConsole(kShaderNotFound);
            shaderSourcesRead_ = false;
            break;
        }
    }
    if (source[0] != nullptr && source[1] != nullptr) {
        Shader::init();
        shaderMain_ = std::make_unique<ShaderMain>(source[0].get(), size[0], source[1].get(), size[1]);
    }
}

char* Scene::loadFile(int& size, const char* path) {
    if (path == nullptr) return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return nullptr;
    char* data = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    // The size travels as an int with two bytes added.
    if (length >= 0 && length <= 0x7fffffffL - 2 && std::fseek(file, 0, SEEK_SET) == 0) {
        data = new char[static_cast<size_t>(length) + 2];
        if (std::fread(data, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length)) {
            data[length] = 0;
            data[length + 1] = 0;
            size = static_cast<int>(length) + 2;
        } else {
            delete[] data;
            data = nullptr;
        }
    }
    std::fclose(file);
    return data;
}

void Scene::preRender() {
    // The list filled before the last flip.
    std::lock_guard<std::mutex> hold(requestLock);
    std::vector<SceneDatabase*>& list = updateRequests_[1 - bufferIndex_];
    for (SceneDatabase* db : list) db->updateDynamic();
    list.clear();
}

void Scene::postRender() {
    if (instance_ != nullptr) instance_->afterRender();
}

void Scene::afterRender() {
    // The capture itself joins with the post effect; the request is spent.
    capture_[3 - bufferIndex_] = false;
    captureFileName_.clear();
}

void Scene::executeInDrawPhase() {
    if (instance_ != nullptr) instance_->drawPhase();
    std::unique_lock<std::mutex> hold(requestLock);
    for (SceneDatabase* db : updateRequests_[bufferIndex_]) db->flipDynamic();
    bufferIndex_ = 1 - bufferIndex_;
    hold.unlock();
    Fix::executeInDrawPhase();
    if (instance_ != nullptr) instance_->current_ = instance_->pending_;
}

void Scene::drawPhase() {
    light_->executeInDrawPhase();
    std::vector<Batch*> locked;
    {
        ExecuteLock hold;
        locked.swap(lockedBatches_);
    }
    for (Batch* batch : locked) batch->flipDynamic();
}

void Scene::addLockedBatch(Batch* batch) {
    ExecuteLock hold;
    lockedBatches_.push_back(batch);
}

void Scene::removeLockedBatch(Batch* batch) {
    ExecuteLock hold;
    lockedBatches_.erase(std::remove(lockedBatches_.begin(), lockedBatches_.end(), batch), lockedBatches_.end());
}

void Scene::requestUpdate(SceneDatabase* db) {
    std::lock_guard<std::mutex> hold(requestLock);
    updateRequests_[bufferIndex_].push_back(db);
}

// Every request goes: one left behind would name a deleted database.
void Scene::removeUpdateRequest(SceneDatabase* db) {
    std::lock_guard<std::mutex> hold(requestLock);
    for (std::vector<SceneDatabase*>& list : updateRequests_) list.erase(std::remove(list.begin(), list.end(), db), list.end());
}

void Scene::captureFrame() {
    capture_[bufferIndex_] = true;
    capture_[bufferIndex_ + 2] = false;
}

void Scene::captureCompleteFrame() {
    capture_[bufferIndex_ + 2] = true;
    capture_[bufferIndex_] = false;
}

std::vector<std::pair<unsigned, unsigned>> Scene::shaderPairs(const unsigned* vsKeys, int vsCount,
                                                              const unsigned* psKeys, int psCount) {
    std::vector<std::pair<unsigned, unsigned>> pairs;
    // Without a key on either side there is nothing to pair with.
    if (vsKeys == nullptr || psKeys == nullptr || vsCount <= 0 || psCount <= 0) return pairs;
    const int n = std::min(vsCount, psCount);
    for (int i = 0; i < n; ++i) pairs.emplace_back(vsKeys[i], psKeys[i]);
    for (int i = n; i < psCount; ++i) pairs.emplace_back(vsKeys[n - 1], psKeys[i]);
    for (int i = n; i < vsCount; ++i) pairs.emplace_back(vsKeys[i], psKeys[n - 1]);
    return pairs;
}

_sSceneFrameBuffer::Param Scene::frameBufferParam(int w, int h, bool depth, _sScene::TEXTURE_FORMAT format,
                                                  bool stencil, int samples) {
    _sSceneFrameBuffer::Param param;
    param.ulWidth = static_cast<uint32_t>(w);
    param.ulHeight = static_cast<uint32_t>(h);
    param.ulSampleCount = static_cast<uint32_t>(samples);
    param.ulReserved = 0;
    param.format = format;
    param.ucDepthBits = depth ? 24 : 0;
    param.ucStencilBits = stencil ? 8 : 0;
    param.bDirectTextureRendering = false;
    return param;
}

_sSceneFrameBuffer::Param Scene::frameBufferParam(_sSerial::_sTexture* colour, _sSerial::_sTexture* depth,
                                                  bool stencil) {
    _sSceneFrameBuffer::Param param;
    if (colour != nullptr) {
        param.ulWidth = colour->width;
        param.ulHeight = colour->height;
        param.format = colour->format;
    }
    param.ucDepthBits = depth != nullptr ? 24 : 0;
    param.ucStencilBits = stencil ? 8 : 0;
    param.bDirectTextureRendering = true;
    param.pColorTexture = colour;
    param.pDepthTexture = depth;
    return param;
}

namespace {

_sSceneFrameBuffer* makeFrameBuffer(_sSceneFrameBuffer::Param param) {
    auto* buffer = new _sSceneFrameBuffer();
    if (buffer->initialize(&param)) return buffer;
    delete buffer;
    return nullptr;
}

}  // namespace

_sSceneFrameBuffer* Scene::createFrameBuffer(int w, int h, bool depth, _sScene::TEXTURE_FORMAT format, bool stencil,
                                             int samples) {
    return makeFrameBuffer(frameBufferParam(w, h, depth, format, stencil, samples));
}

_sSceneFrameBuffer* Scene::createFrameBuffer(_sSerial::_sTexture* colour, _sSerial::_sTexture* depth,
                                             bool stencil) {
    // A target needs the colour texture it renders into.
    if (colour == nullptr) return nullptr;
    return makeFrameBuffer(frameBufferParam(colour, depth, stencil));
}

void Scene::createDatabaseCallBack(_sSerial::_sSceneDatabase* db) {
    if (instance_ != nullptr) instance_->addDatabase(db);
}

void Scene::destroyDatabaseCallBack(_sSerial::_sSceneDatabase* db) {
    if (instance_ != nullptr) instance_->removeDatabase(db);
}

void Scene::addDatabase(_sSerial::_sSceneDatabase* db) {
    if (db == nullptr) return;
    for (int32_t i = 0; i < db->state.count; ++i) {
        if (db->state.data[i] == nullptr) continue;
        ExecuteLock hold;
        materials_.add(*db->state.data[i], config_.option);
    }
    for (int32_t i = 0; i < db->skeleton.count; ++i) {
        _sSerial::_sSkeleton* skeleton = db->skeleton.data[i];
        if (skeleton != nullptr && skeleton->bone.count > 0) addSkeleton(skeleton->bone.data[0], 0);
    }
}

void Scene::removeDatabase(_sSerial::_sSceneDatabase* db) {
    if (db == nullptr) return;
    for (int32_t i = 0; i < db->skeleton.count; ++i) {
        _sSerial::_sSkeleton* skeleton = db->skeleton.data[i];
        if (skeleton == nullptr) continue;
        for (int32_t b = 0; b < skeleton->bone.count; ++b) {
            ExecuteLock hold;
            auto found = boneMap_.find(skeleton->bone.data[b]);
            if (found == boneMap_.end()) continue;
            delete found->second;
            boneMap_.erase(found);
        }
    }
    for (int32_t i = 0; i < db->state.count; ++i) {
        ExecuteLock hold;
        materials_.release(db->state.data[i]);
    }
}

Material* Scene::getMaterial(const _sSerial::_sState* state) {
    ExecuteLock hold;
    return materials_.get(state);
}

const Material* Scene::getMaterial(const _sSerial::_sState* state) const {
    return const_cast<Scene*>(this)->getMaterial(state);
}

std::size_t Scene::materialCount() const {
    ExecuteLock hold;
    return materials_.size();
}

MainShaderInstance* Scene::addShader(unsigned vsKey, unsigned psKey) {
    return shaderMain_ != nullptr ? shaderMain_->add(vsKey, psKey, config_) : nullptr;
}

void Scene::prepareShader(const unsigned* vsKeys, int vsCount, const unsigned* psKeys, int psCount) {
    for (const auto& [vs, ps] : shaderPairs(vsKeys, vsCount, psKeys, psCount)) delete addShader(vs, ps);
}

void Scene::addSkeleton(_sSerial::_sBone* root, unsigned rootFlags) {
    // Depth first, children before later siblings; the links come from a
    // file, so a bone met twice ends that branch instead of looping.
    std::vector<std::pair<_sSerial::_sBone*, unsigned>> stack{{root, rootFlags}};
    std::set<const _sSerial::_sBone*> seen;
    const bool selfShadow = (feature & FEATURE_SELF_SHADOW) != 0;
    const bool planar = (feature & FEATURE_PLANAR_SHADOW) != 0;
    const bool dof = (feature & FEATURE_DEPTH_OF_FIELD) != 0;
    while (!stack.empty()) {
        auto [bone, flags] = stack.back();
        stack.pop_back();
        if (bone == nullptr || !seen.insert(bone).second) continue;
        float bias = 0.9999f;
        DeformableParam hair;
        for (int32_t p = 0; p < bone->userParameter.count; ++p) {
            const _sSerial::_sParameter& parameter = bone->userParameter.data[p];
            const char* name = parameter.getName();
            const bool set = parameter.getValue().getS32() != 0;
            const float real = parameter.getValue().getF32();
            if (named(name, "ReceiveSelfShadow")) {
                if (set && selfShadow) flags |= Bone::RECEIVE_SELF_SHADOW;
            } else if (named(name, "SelfShadowModel")) {
                if (set) flags |= Bone::SILHOUETTE | (selfShadow ? Bone::SELF_SHADOW_CASTER : 0u);
            }
            if (named(name, "ReceivePlanarShadow")) {
                if (set && planar) flags |= Bone::RECEIVE_PLANAR_SHADOW;
            } else if (named(name, "PlanarShadowModel")) {
                if (set) flags |= Bone::SILHOUETTE | (planar ? Bone::PLANAR_SHADOW_CASTER : 0u);
            }
            if (named(name, "DofModel") && set) flags |= Bone::SILHOUETTE | (dof ? Bone::DOF_MODEL : 0u);
            if (named(name, "BackgroundModel") && set) flags |= Bone::BACKGROUND;
            if (named(name, "HairModel") && set) flags |= Bone::HAIR;
            if (named(name, "ShadowMapBias")) bias = real;
            if (named(name, "HairStretch")) hair.stretch = real;
            if (named(name, "HairBend")) hair.bend = real;
            if (named(name, "HairDamp")) hair.damp = real;
            if (named(name, "HairGravity")) hair.gravity = real;
            if (named(name, "HairResetDistance")) hair.resetDistance = real;
            if (named(name, "HairInterpolation")) hair.interpolation = real;
        }
        if (bone->shapeHeader != nullptr) {
            auto record = std::make_unique<Bone>(bone->shapeHeader, flags, this, bias, &hair);
            ExecuteLock hold;
            if (boneMap_.emplace(bone, record.get()).second) record.release();
        }
        // Every child inherits this bone's flags; pushed in reverse so that
        // the first child's sub-tree comes first.
        std::vector<_sSerial::_sBone*> children;
        std::set<const _sSerial::_sBone*> chain;
        for (_sSerial::_sBone* c = bone->child; c != nullptr && chain.insert(c).second; c = c->sibling)
            children.push_back(c);
        for (auto c = children.rbegin(); c != children.rend(); ++c) stack.emplace_back(*c, flags);
    }
}

Bone* Scene::getBone(const _sSerial::_sBone* bone) const {
    ExecuteLock hold;
    auto found = boneMap_.find(bone);
    return found != boneMap_.end() ? found->second : nullptr;
}

std::size_t Scene::boneCount() const {
    ExecuteLock hold;
    return boneMap_.size();
}

}  // namespace KScene
