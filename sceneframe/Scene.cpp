/*
 * Connects the engine to the renderer's own objects. Database hooks build materials and Bone
 * records, and tree hooks then give model nodes a companion Model that is handed its Bone. Passes
 * registered through setSceneManager call back into render, which draws through view_ and runs the
 * post effect in one chosen pass. Work crosses from the game side to the drawing side by double
 * buffering: requests go into the slot named by bufferIndex_, executeInDrawPhase flips the index,
 * and preRender, drawPostEffect and afterRender read the other slot. Shaders load first in the
 * constructor, because the post effect and the shadow set-up depend on them.
 */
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
#include "sceneframe/Model.h"
#include "sceneframe/Light.h"
#include "sceneframe/PlanarShadow.h"
#include "sceneframe/PostEffect.h"
#include "sceneframe/SceneObj.h"
#include "sceneframe/ShaderConvolution.h"
#include "sceneframe/ShaderMain.h"
#include "sceneframe/ShaderSynthesis.h"
#include "sceneframe/Shadowmap.h"
#include "sceneframe/SceneDatabase.h"
#include "src/scene/Camera.h"
#include "src/scene/Debug.h"
#include "src/scene/GL/Render.h"
#include "src/scene/Node.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"
#include "src/serial/Bone.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/Skeleton.h"
#include "src/serial/Texture.h"
#include "src/system/System.h"

namespace KScene {

// Set by initialize once the constructor has returned, and cleared by the destructor. The static
// callbacks test it, so a hook that fires outside that span does nothing.
Scene* Scene::instance_ = nullptr;

namespace {

// A database's destructor (main thread, in a manager run) withdraws its
// requests while the game thread may be adding to the game-side list.
std::mutex requestLock;

// Scope guard for the framework's execute lock, so that an early return or a continue inside a
// loop, as in removeDatabase, still releases it.
struct ExecuteLock {
    ExecuteLock() { Framework::lockExecute(); }
    ~ExecuteLock() { Framework::unlockExecute(); }
    ExecuteLock(const ExecuteLock&) = delete;
    ExecuteLock& operator=(const ExecuteLock&) = delete;
};

// "Shader not found", in EUC-JP.
constexpr const char kShaderNotFound[] = "\xa5\xb7\xa5\xa7\xa1\xbc\xa5\xc0\xa4\xac\xa4\xdf\xa4\xc4\xa4\xab\xa4\xea\xa4\xde\xa4\xbb\xa4\xf3";

// A parameter may come without a name; the null test keeps it away from strcmp, which must not be
// given null.
bool named(const char* name, const char* wanted) { return name != nullptr && std::strcmp(name, wanted) == 0; }

}  // namespace

// The third value is derived: with b = 10 and c = 2 it is -10 / 2 = -5. A zero c stores 0 there
// instead of dividing by zero.
void DofParam::set(float a, float b, float c) {
    value[0] = a;
    value[1] = b;
    value[2] = c != 0.0f ? -b / c : 0.0f;
    value[3] = c;
}

// A second call while an instance exists keeps that instance and ignores the new config, yet it
// still empties both request lists and resets the index.
void Scene::initialize(const RenderConfig* config) {
    bufferIndex_ = 0;
    updateRequests_[0].clear();
    updateRequests_[1].clear();
    if (instance_ == nullptr) instance_ = new Scene(config);
}

// The destructor sets instance_ to null itself, so calling this twice deletes a null pointer the
// second time, which has no effect.
void Scene::terminate() {
    updateRequests_[0].clear();
    updateRequests_[1].clear();
    delete instance_;
}

// The order matters: loadShader creates convolution_ and synthesis_, which createPostEffect and
// createShadows use, and feature must be complete before either of those two runs. A null config
// leaves the default options in place.
Scene::Scene(const RenderConfig* config) {
    Fix::initialize();
    if (config != nullptr) config_ = *config;
    // One file stands for the whole folder: if it opens, the folder under the working directory
    // wins and KIV_DIR is not looked at. The KIV_DIR folder is not probed here; a file absent from
    // it is noticed by loadShader.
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
    // instance_ is still null until this constructor returns, so a database or tree created before
    // then would reach the hooks and be ignored.
    _sSerial::_sSceneDatabase::_fpPostCreate = &Scene::createDatabaseCallBack;
    _sSerial::_sSceneDatabase::_fpPreDestroy = &Scene::destroyDatabaseCallBack;
    _sTree::_fpPostInitialize = &Scene::createTreeCallBack;
    _sTree::_fpPreDestroy = &Scene::destroyTreeCallBack;
    constants_ = std::make_unique<MainShaderConst>();
    light_ = new Light();
    view_.light = light_;
    windowWidth_ = static_cast<int>(_sSystem::ulWindowSizeX);
    windowHeight_ = static_cast<int>(_sSystem::ulWindowSizeY);
    frameBuffer_ = _sScene::_pPrimaryFrameBuffer;
    view_.frameBuffer = frameBuffer_;
    view_.constants = constants_.get();

    const uint32_t option = config_.option;
    // The option bits switch features off, so a clear bit means on. The default option is 0x8000 |
    // 0x10000 = 0x18000: colour conversion and noise are off, while glare, with bit 0x10 clear, is
    // on.
    auto on = [option](uint32_t offBit) { return (option & offBit) == 0; };
    if (on(RenderConfig::OPTION_NO_GLARE)) feature |= FEATURE_GLARE;
    if (on(RenderConfig::OPTION_NO_DEFORMABLE)) feature |= FEATURE_HAIR;
    if (on(RenderConfig::OPTION_NO_DEPTH_OF_FIELD)) feature |= FEATURE_DEPTH_OF_FIELD;
    if (on(RenderConfig::OPTION_NO_RENDERER_FEATURE)) feature |= FEATURE_AFTERIMAGE;
    if (on(RenderConfig::OPTION_NO_COLOR_CONVERSION)) {
        feature |= FEATURE_COLOR_CONVERSION;
        // The identity matrix leaves colours unchanged until another conversion is set.
        colourConversion_ = _sSerial::_sMatrix34::unit;
    }
    if (on(RenderConfig::OPTION_NO_NOISE_SHADER)) feature |= FEATURE_NOISE;
    // The hardware flag is tested only inside this branch, so FEATURE_HARDWARE_SHADOWMAP is never
    // set here without FEATURE_SELF_SHADOW.
    if (on(RenderConfig::OPTION_NO_SELF_SHADOW)) {
        feature |= FEATURE_SELF_SHADOW;
        if (on(RenderConfig::OPTION_NO_HARDWARE_SELF_SHADOW)) feature |= FEATURE_HARDWARE_SHADOWMAP;
    }
    if (on(RenderConfig::OPTION_NO_PLANAR_SHADOW)) feature |= FEATURE_PLANAR_SHADOW;
    createPostEffect();
    createShadows();
}

// The feature bits say what was asked for, the pointers what could be made. After a failed target
// the bit stays set while the pointer is null, so users of a shadow object must test the pointer.
void Scene::createShadows() {
    const uint32_t option = config_.option;
    if ((feature & FEATURE_SELF_SHADOW) != 0) {
        shadowmap_ = new Shadowmap(config_.selfShadowResolution, (feature & FEATURE_HARDWARE_SHADOWMAP) != 0,
                                   (option & RenderConfig::OPTION_NO_SHADOWMAP_JITTER) == 0);
        shadowmap_->setSampleNumber(config_.selfShadowSampleNumber);
        // Without its target the map would never be drawn: the groups go
        // without one, as with the self shadow off.
        if (shadowmap_->frameBuffer() == nullptr) {
            delete shadowmap_;
            shadowmap_ = nullptr;
        }
    }
    if ((feature & FEATURE_PLANAR_SHADOW) != 0) {
        planarShadow_ = new PlanarShadow(windowWidth_, windowHeight_,
                                         (option & RenderConfig::OPTION_NO_PLANAR_SHADOW_BLUR) == 0,
                                         config_.planarShadowValue);
        // Without its target the pass would draw into the window.
        if (planarShadow_->frameBuffer() == nullptr) {
            delete planarShadow_;
            planarShadow_ = nullptr;
        }
    }
    // view_ holds plain copies of these pointers, so they have to be refreshed whenever the
    // objects are made or deleted. Null is stored too and stands for a shadow that is not there.
    view_.shadowmap = shadowmap_;
    view_.planarShadow = planarShadow_;
    view_.convolution = convolution_.get();
}

// The copies in view_ are cleared before the objects are deleted, so view_ is not left with
// dangling pointers. The convolution is only withdrawn from view_ here; convolution_ still owns
// it.
void Scene::destroyShadows() {
    view_.planarShadow = nullptr;
    view_.shadowmap = nullptr;
    view_.convolution = nullptr;
    delete planarShadow_;
    planarShadow_ = nullptr;
    delete shadowmap_;
    shadowmap_ = nullptr;
}

// Without a shadow map the answer is 1, whatever sample number the configuration asked for.
int Scene::getShadowmapSampleNumber() const { return shadowmap_ != nullptr ? shadowmap_->getSampleNumber() : 1; }

// Without a shadow map the number is dropped, not kept for later.
void Scene::setShadowmapSampleNumber(int n) {
    if (shadowmap_ != nullptr) shadowmap_->setSampleNumber(n);
}

void Scene::setPlanarShadowBlurWidth(int n) {
    if (planarShadow_ != nullptr) planarShadow_->setBlurWidth(n);
}


// ---- post effect -----------------------------------------------------------

namespace {
// Set: the synthesis reads the models' depth pass, not the frame's depth.
constexpr uint32_t kOptionNoDepthExtraction = 0x20000;
}  // namespace

// synthesis_ is null when loadShader did not get both of its sources. postEffect_ then stays null,
// which is why drawPostEffect and afterRender test it before use.
void Scene::createPostEffect() {
    // Without the sources there is no GL program to run the passes with.
    if (synthesis_ == nullptr) return;
    if ((feature & FEATURE_COLOR_CONVERSION) != 0) synthesis_->setColorConversion(&colourConversion_);
    if ((feature & FEATURE_NOISE) != 0) synthesis_->createNoiseTexture(config_.noiseTextureSize);
    postEffect_ = std::make_unique<PostEffect>(windowWidth_, windowHeight_, (feature & FEATURE_GLARE) != 0,
                                               (feature & FEATURE_DEPTH_OF_FIELD) != 0,
                                               (feature & FEATURE_AFTERIMAGE) != 0);
    // This bit lies just above the highest one RenderConfig names, 0x10000. loadShader makes the
    // same test when it builds the synthesis shader, and the two must agree on where the depth
    // comes from.
    postEffect_->setHardwareDepthCopy((config_.option & kOptionNoDepthExtraction) == 0);
}

// Called by render between beginPass and endPass, because it needs the lists and the
// view-projection matrix that view_ holds for the current pass.
void Scene::drawPostEffect(_sSceneManager* pass) {
    view_.lists.sortDepthOfField();
    if (postEffect_ != nullptr) {
        const _sCamera* camera = pass->getAttachedCamera();
        // With the noise feature off the strength is passed as 0, whatever current_.noise holds. A
        // pass without a camera gets the identity view matrix.
        const bool noise = (feature & FEATURE_NOISE) != 0;
        postEffect_->draw(frameBuffer_, convolution_.get(), synthesis_.get(), current_.glare, current_.dof,
                          current_.afterimageA, current_.afterimageB, view_.lists.depthOfFieldModels, *constants_,
                          view_.viewProjection(), camera != nullptr ? camera->mtxView : _sSerial::_sMatrix34::unit,
                          (feature & FEATURE_COLOR_CONVERSION) != 0, noise ? current_.noise : 0.0f);
    }
    // Reads the slot filled before the last flip: captureFrame at index 0 sets capture_[0], the
    // flip makes the index 1, and 1 - 1 = 0 finds it. The picture is taken after this pass's
    // effects. The flag is cleared even without a post effect, so a request does not linger.
    if (capture_[1 - bufferIndex_]) {
        if (postEffect_ != nullptr) postEffect_->capture(frameBuffer_);
        capture_[1 - bufferIndex_] = false;
    }
}

// Users go before what they use: the shadows and the post effect are deleted while the shaders
// still exist, and the bones with their shader instances go before the shader sources.
Scene::~Scene() {
    destroyShadows();
    postEffect_.reset();
    delete light_;
    light_ = nullptr;
    Fix::terminate();
    // Unhooked so that databases and trees which outlive the scene no longer call into it.
    _sSerial::_sSceneDatabase::_fpPostCreate = nullptr;
    _sSerial::_sSceneDatabase::_fpPreDestroy = nullptr;
    _sTree::_fpPostInitialize = nullptr;
    _sTree::_fpPreDestroy = nullptr;
    // Only passes still in the engine's table: the game may have dropped
    // others already.
    for (uint32_t slot = 0; slot < _sScene::kSceneManagerMax; ++slot) {
        // Comparing the pointer with passes_ does not dereference the stored one, so an entry
        // whose pass has already been dropped is simply not matched. Passes that were never
        // registered here keep their own callback.
        _sSceneManager* pass = _sSceneManager::get(slot);
        if (pass != nullptr && std::find(passes_.begin(), passes_.end(), pass) != passes_.end())
            pass->setUserExecutePacketList(nullptr, nullptr);
    }
    constants_.reset();
    instance_ = nullptr;
    for (auto& entry : boneMap_) delete entry.second;
    boneMap_.clear();
    // The instances went with the bones; their variants go with the sources.
    const bool shaders = shaderMain_ != nullptr || convolution_ != nullptr || synthesis_ != nullptr;
    // The flag above is worked out first because these resets null the pointers it looks at.
    // Shader::finish then runs only when loadShader got as far as Shader::init.
    shaderMain_.reset();
    convolution_.reset();
    synthesis_.reset();
    if (shaders) Shader::finish();
}

// A missing source gives the diagnostic and the program runs on. The main
// shader needs only its own two; without them no model draws.
void Scene::loadShader(const char* folder) {
    // The order is fixed: entries 0 and 1 make the main shader, 2 and 3 the convolution, 4 and 5
    // the synthesis. The tests below rely on these positions.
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
            // Loading stops at the first file that fails, so later entries stay null even if their
            // files exist. If entry 2 is absent, neither convolution nor synthesis is made; if
            // entry 4 is absent, the main shader and the convolution still are.
            break;
        }
    }
    // Returning before Shader::init leaves all three shader pointers null, which also keeps the
    // destructor from calling Shader::finish.
    if (source[0] == nullptr || source[1] == nullptr) return;
    Shader::init();
    shaderMain_ = std::make_unique<ShaderMain>(source[0].get(), size[0], source[1].get(), size[1]);
    if (source[2] != nullptr && source[3] != nullptr)
        convolution_ = std::make_unique<ShaderConvolution>(source[2].get(), size[2], source[3].get(), size[3]);
    if (source[4] != nullptr && source[5] != nullptr)
        synthesis_ = std::make_unique<ShaderSynthesis>((config_.option & kOptionNoDepthExtraction) == 0,
                                                       source[4].get(), size[4], source[5].get(), size[5]);
}

// Returns a new[] array that the caller owns, or null with size left untouched. The size counts
// the two closing zero bytes: a 100-byte file gives 102, and an empty file gives a valid array
// with size 2.
char* Scene::loadFile(int& size, const char* path) {
    if (path == nullptr) return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return nullptr;
    char* data = nullptr;
    long length = -1;
    // length stays -1 if the seek fails, and ftell also reports failure as -1, so one range test
    // below covers both.
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    // The size travels as an int with two bytes added.
    if (length >= 0 && length <= 0x7fffffffL - 2 && std::fseek(file, 0, SEEK_SET) == 0) {
        data = new char[static_cast<size_t>(length) + 2];
        // A short read is treated as a failure, since a source cut off in the middle is of no use
        // to the caller.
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
    // This is the list executeInDrawPhase has already gone through with flipDynamic, so a request
    // gets flipDynamic first and updateDynamic here. requestLock is held throughout and std::mutex
    // is not recursive: updateDynamic must not call requestUpdate or removeUpdateRequest.
    std::vector<SceneDatabase*>& list = updateRequests_[1 - bufferIndex_];
    for (SceneDatabase* db : list) db->updateDynamic();
    list.clear();
}

void Scene::postRender() {
    if (instance_ != nullptr) instance_->afterRender();
}

void Scene::afterRender() {
    // Slots 2 and 3 hold the complete-frame requests. With bufferIndex_ at 0 this reads slot 3,
    // which captureCompleteFrame set while the index was 1. Taken here, after rendering, the
    // picture also includes passes drawn after the post effect.
    if (capture_[3 - bufferIndex_]) {
        if (postEffect_ != nullptr) postEffect_->capture(frameBuffer_);
        capture_[3 - bufferIndex_] = false;
    }
    captureFileName_.clear();
    // Copied packets lived in this frame's packet store only.
    view_.copy.endFrame();
}

// A pass already registered is ignored, so passes_ holds it once and drawPhase does not go through
// its packets twice. The pointer is kept but not owned.
void Scene::setSceneManager(_sSceneManager* pass) {
    if (pass == nullptr || std::find(passes_.begin(), passes_.end(), pass) != passes_.end()) return;
    pass->setUserExecutePacketList(&Scene::renderCallback, this);
    passes_.push_back(pass);
}

// The data pointer is the Scene that setSceneManager registered along with this function.
void Scene::renderCallback(void* data) {
    if (data != nullptr) static_cast<Scene*>(data)->render();
}

void Scene::render() {
    _sSceneManager* pass = _sSceneManager::getCurrent();
    if (pass == nullptr) return;
    Shader::resetShadowing();
    view_.beginPass(pass);
    view_.drawView(pass);
    // The post effect belongs to the single pass whose slot equals postEffectPassId_. It follows
    // drawView, so that it works on a frame which already holds this pass's models.
    if (static_cast<int>(pass->ulSlotNumber) == postEffectPassId_) drawPostEffect(pass);
    view_.endPass();
}

void Scene::drawView(_sSceneManager* pass) { view_.drawView(pass); }

void Scene::entryModelPacket(const scenePacket& packet, const _sSerial::_sMatrix34& view) {
    _sCamera* camera = _sSceneManager::getCurrent() != nullptr ? _sSceneManager::getCurrent()->getAttachedCamera() : nullptr;
    // Used when no pass is current: a 1 x 1 viewport gives an aspect ratio of 1. A 1280 x 720
    // viewport gives about 1.78, and a zero height falls back to 1 instead of dividing by zero.
    uint32_t x = 0, y = 0, w = 1, h = 1;
    if (_sSceneManager::getCurrent() != nullptr) _sSceneManager::getCurrent()->getViewport(&x, &y, &w, &h);
    const Frustum frustum(camera != nullptr ? camera->fFovy : 1.0f, h != 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f);
    view_.entryModelPacket(packet, view, frustum);
}

void Scene::drawSortGroup(const SortGroup& entry) { view_.drawSortGroup(entry); }

void Scene::drawShadowmapGroup(int group) { view_.drawShadowmapGroup(group); }

namespace {
constexpr _sScene::PRIMITIVE_TYPE kTriangleStrip = 4;
constexpr _sScene::CULL_MODE kCullNone = 2;
constexpr uint32_t kPositionOnly = 0x1;
constexpr uint32_t kPositionTexture = 0x21;
}  // namespace

// Only the geometry is supplied, at the far depth value. The shader, textures and cull mode are
// whatever the caller has set.
void Scene::drawRect(float uMin, float uMax, float vMin, float vMax) {
    _sPolyVertexPT v[4];
    rectVertices(v, uMin, uMax, vMin, vMax, _sScene::fZBufferFar);
    _sRender::drawVerticesUP(kTriangleStrip, 4, v, kPositionTexture);
}

void Scene::drawRect(int w, int h, float offset) {
    const float u = offset / static_cast<float>(w);
    const float v = offset / static_cast<float>(h);
    drawRect(u, u + 1.0f, v, v + 1.0f);
}

// The border is sized from the viewport in force at the time of the call, so that has to be set
// first. Culling is switched off and is not restored afterwards.
void Scene::drawBorder(int width) {
    uint32_t x, y, w, h;
    _sRender::getViewport(&x, &y, &w, &h);
    _sPolyVertexP v[10];
    borderVertices(v, width, static_cast<int>(w), static_cast<int>(h), _sScene::fZBufferFar);
    _sRender::setCullMode(kCullNone);
    _sRender::drawVerticesUP(kTriangleStrip, 10, v, kPositionOnly);
}

// The entry lasts for one draw phase: drawPhase empties the list, so an object has to be added
// again for the next one. Only the pointer is kept, so the object must live until then.
void Scene::addToScene(SceneObj& object) { sceneObjects_.push_back(&object); }

void Scene::createTreeCallBack(_sTree* tree) {
    if (instance_ != nullptr && tree != nullptr) instance_->addTree(*tree);
}

void Scene::destroyTreeCallBack(_sTree* tree) {
    if (instance_ != nullptr && tree != nullptr) instance_->removeTree(*tree);
}

// A model that already has a companion is left alone, so nodes sharing a model, or a repeated
// call, do not create a second one. getBone gives null if the bone has no record yet, so the
// database should be added before its trees.
void Scene::attach(const _sNode* node) {
    if (node == nullptr || !node->isType(_sNode::kTYPE_MODEL_NODE)) return;
    _sModel* model = const_cast<_sModelNode*>(static_cast<const _sModelNode*>(node))->getModel();
    if (model == nullptr || Model::getFromQv(model) != nullptr) return;
    const Bone* bone = getBone(static_cast<const _sModelNode*>(node)->pBone);
    Model::setToQv(model, new Model(model, bone));
}

// The link is cleared before the companion is deleted, so a lookup cannot return a dead one. A
// second node sharing the model finds no companion and stops.
void Scene::detach(const _sNode* node) {
    if (node == nullptr || !node->isType(_sNode::kTYPE_MODEL_NODE)) return;
    _sModel* model = const_cast<_sModelNode*>(static_cast<const _sModelNode*>(node))->getModel();
    Model* companion = Model::getFromQv(model);
    if (companion == nullptr) return;
    Model::setToQv(model, nullptr);
    delete companion;
}

void Scene::addTree(const _sTree& tree) {
    for (const auto& entry : tree.modelTable) attach(entry.second);
}

void Scene::removeTree(const _sTree& tree) {
    for (const auto& entry : tree.modelTable) detach(entry.second);
}

namespace {

// The node and, depth first, every node below it (not its siblings); a
// node met twice ends that branch.
template <class Visit>
void walkSubTree(const _sNode* node, Visit visit) {
    // An explicit stack replaces recursion, so a deep tree cannot exhaust the call stack. Children
    // are pushed in order and popped from the back: a node A with children B and C is visited as
    // A, C, B.
    std::vector<const _sNode*> stack{node};
    std::set<const _sNode*> seen;
    while (!stack.empty()) {
        const _sNode* n = stack.back();
        stack.pop_back();
        if (n == nullptr || !seen.insert(n).second) continue;
        visit(n);
        for (const _sNode* c = n->pChild; c != nullptr; c = c->pSibling) stack.push_back(c);
    }
}

}  // namespace

void Scene::addSubTree(const _sNode* node) {
    walkSubTree(node, [this](const _sNode* n) { attach(n); });
}

void Scene::removeSubTree(const _sNode* node) {
    walkSubTree(node, [this](const _sNode* n) { detach(n); });
}

void Scene::replaceDisplayListInModel(_sModel* model, int i, _sSerial::_sDisplayList* list) {
    if (Model* companion = Model::getFromQv(model)) companion->replaceDisplayList(i, list);
}

Batch* Scene::getBatchFromModel(_sModel* model, int i) {
    Model* companion = Model::getFromQv(model);
    return companion != nullptr ? companion->getBatch(i) : nullptr;
}

TexList* Scene::replaceTextureInShape(_sNode* node, int i, TexList* list) {
    // The type must be tested before the cast below, as only a model node can be treated as
    // _sModelNode.
    if (node == nullptr || !node->isType(_sNode::kTYPE_MODEL_NODE)) return nullptr;
    Model* companion = Model::getFromQv(static_cast<_sModelNode*>(node)->getModel());
    return companion != nullptr ? companion->addTextureList(i, list) : nullptr;
}

// Only the radii and the moves flag are filled in, and radii must hold n values. The centres
// follow one at a time through setBoundingSphereCenterInModel.
void Scene::createBoundingSphereInModel(_sModel* model, const float* radii, int n, bool moves) {
    Model* companion = Model::getFromQv(model);
    if (companion == nullptr || radii == nullptr || n <= 0) return;
    Model::Sphere* spheres = companion->createSphereArray(n);
    for (int i = 0; i < n; ++i) {
        spheres[i].radius = radii[i];
        spheres[i].moves = moves;
    }
}

void Scene::setBoundingSphereCenterInModel(_sModel* model, const _sSerial::_sVector3d& centre, int i) {
    Model* companion = Model::getFromQv(model);
    // An index outside the spheres created earlier is ignored, so the array has to be made before
    // its centres are set.
    if (companion == nullptr || i < 0 || i >= static_cast<int>(companion->spheres.size())) return;
    companion->spheres[static_cast<size_t>(i)].local = centre;
}

// The record is questioned while the lock is still held, because removeDatabase deletes records
// under the same lock. Going through getBone would release it before isSilhouette is called.
bool Scene::isShadowModelNode(_sModelNode* node) const {
    if (node == nullptr) return false;
    ExecuteLock hold;
    auto found = boneMap_.find(node->pBone);
    return found != boneMap_.end() && found->second->isSilhouette();
}

// Flips the frame. A database requested at index 0 gets flipDynamic here, the index becomes 1, and
// the next preRender finds it in list 0 for updateDynamic. Flip and index change share one hold of
// requestLock, so a request from another thread lands wholly before or wholly after the change.
void Scene::executeInDrawPhase() {
    if (instance_ != nullptr) instance_->drawPhase();
    std::unique_lock<std::mutex> hold(requestLock);
    for (SceneDatabase* db : updateRequests_[bufferIndex_]) db->flipDynamic();
    if (instance_ != nullptr) instance_->afterDrawPhase();
    bufferIndex_ = 1 - bufferIndex_;
    hold.unlock();
    Fix::executeInDrawPhase();
    // Settings written to pending_ take effect together here, so drawing does not see a
    // half-changed set through current_.
    if (instance_ != nullptr) instance_->current_ = instance_->pending_;
}

void Scene::drawPhase() {
    light_->executeInDrawPhase();
    for (_sSceneManager* pass : passes_) {
        for (uint32_t k = 0; k < pass->ulPacketNumber; ++k) {
            const scenePacket* p = pass->pPacketList != nullptr ? pass->pPacketList[k] : nullptr;
            // Only shape packets carry a model. A model named by several packets gets the call
            // once for each of them.
            if (p == nullptr || p->kind != scenePacket::kKIND_SHAPE) continue;
            if (Model* model = Model::getFromQv(p->shape.pModel)) model->executeInDrawPhase();
        }
    }
    std::vector<SceneObj*> objects;
    // The list is swapped out first, so an object that adds itself again during its call joins the
    // next draw phase and does not disturb this loop.
    objects.swap(sceneObjects_);
    for (SceneObj* object : objects) object->executeInDrawPhase();
    std::vector<Batch*> locked;
    {
        ExecuteLock hold;
        // The lock covers only the swap; flipDynamic runs outside it. Batches added in the
        // meantime wait for the next draw phase.
        locked.swap(lockedBatches_);
    }
    for (Batch* batch : locked) batch->flipDynamic();
}

// Group settings are double-buffered like current_ and pending_. executeInDrawPhase calls this
// while holding requestLock, so nothing here may take that lock.
void Scene::afterDrawPhase() {
    for (ShadowmapGroup& group : shadowmapGroups) group.current = group.pending;
}

void Scene::addLockedBatch(Batch* batch) {
    ExecuteLock hold;
    lockedBatches_.push_back(batch);
}

// Takes out all entries for the batch, since addLockedBatch does not check for duplicates.
void Scene::removeLockedBatch(Batch* batch) {
    ExecuteLock hold;
    lockedBatches_.erase(std::remove(lockedBatches_.begin(), lockedBatches_.end(), batch), lockedBatches_.end());
}

// The index is read under the lock because executeInDrawPhase changes it under the same lock.
// Duplicates are kept, so a database is flipped and updated once per request.
void Scene::requestUpdate(SceneDatabase* db) {
    std::lock_guard<std::mutex> hold(requestLock);
    updateRequests_[bufferIndex_].push_back(db);
}

// Every request goes: one left behind would name a deleted database.
void Scene::removeUpdateRequest(SceneDatabase* db) {
    std::lock_guard<std::mutex> hold(requestLock);
    for (std::vector<SceneDatabase*>& list : updateRequests_) list.erase(std::remove(list.begin(), list.end(), db), list.end());
}

// Slots 0 and 1 ask for a capture at the end of the post-effect pass, slots 2 and 3 for one after
// the whole frame. Setting one kind clears the other for the same frame, so the later call wins.
void Scene::captureFrame() {
    capture_[bufferIndex_] = true;
    capture_[bufferIndex_ + 2] = false;
}

void Scene::captureCompleteFrame() {
    capture_[bufferIndex_ + 2] = true;
    capture_[bufferIndex_] = false;
}

// Keys are paired by position, and the longer side goes on with the last key of the shorter.
// Vertex keys 1, 2, 3 with pixel keys 7, 8 give (1,7), (2,8), (3,8). At most one of the last two
// loops runs.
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

// With a null colour texture the size and format keep the defaults of Param. The depth texture
// only decides between 24 bits and 0; its own size is not compared with the colour texture's.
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

// The parameter is taken by value because initialize wants a pointer it may write through. On
// failure the half-made buffer is deleted and null returned; otherwise the caller owns the result.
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
        // Bone 0 is taken as the root and starts with no inherited flags. Bones not linked below
        // it get no record, even if they are in the table.
        if (skeleton != nullptr && skeleton->bone.count > 0) addSkeleton(skeleton->bone.data[0], 0);
    }
}

void Scene::removeDatabase(_sSerial::_sSceneDatabase* db) {
    if (db == nullptr) return;
    for (int32_t i = 0; i < db->skeleton.count; ++i) {
        _sSerial::_sSkeleton* skeleton = db->skeleton.data[i];
        if (skeleton == nullptr) continue;
        // Goes through the whole bone table rather than the links. Bones without a shape were
        // never given a record, so a failed lookup is normal here.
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

// The lock covers the lookup only, not the caller's later use of the returned pointer.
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

// Null when the main shader could not be loaded. The caller owns the instance, as prepareShader
// shows by deleting it.
MainShaderInstance* Scene::addShader(unsigned vsKey, unsigned psKey) {
    return shaderMain_ != nullptr ? shaderMain_->add(vsKey, psKey, config_) : nullptr;
}

// The instances are dropped at once; the purpose is to have the variants made and kept by the main
// shader before they are needed. Without a main shader this deletes null and does nothing.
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
        // Bias and hair values start afresh for each bone, unlike the flags, which pass down to
        // the children.
        float bias = 0.9999f;
        DeformableParam hair;
        for (int32_t p = 0; p < bone->userParameter.count; ++p) {
            const _sSerial::_sParameter& parameter = bone->userParameter.data[p];
            const char* name = parameter.getName();
            // The value is read both as a switch and as a number, and the name decides which one
            // counts. Flags are only ever added: a child with the value 0 keeps what it inherited.
            const bool set = parameter.getValue().getS32() != 0;
            const float real = parameter.getValue().getF32();
            if (named(name, "ReceiveSelfShadow")) {
                if (set && selfShadow) flags |= Bone::RECEIVE_SELF_SHADOW;
            } else if (named(name, "SelfShadowModel")) {
                // The silhouette flag does not depend on the feature, only the caster flag does.
                // With self shadow off, a non-zero SelfShadowModel still gives SILHOUETTE alone;
                // the planar shadow and depth of field models follow the same rule.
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
        // A bone without a shape gets no record, but its flags still reach its children below.
        if (bone->shapeHeader != nullptr) {
            auto record = std::make_unique<Bone>(bone->shapeHeader, flags, this, bias, &hair);
            ExecuteLock hold;
            // The map takes ownership only if the bone is new to it. Otherwise the existing record
            // stays, and the new one is deleted on leaving the block, after the lock has been
            // released.
            if (boneMap_.emplace(bone, record.get()).second) record.release();
        }
        // Every child inherits this bone's flags; pushed in reverse so that
        // the first child's sub-tree comes first.
        std::vector<_sSerial::_sBone*> children;
        // Stops a sibling list that loops back on itself. The seen set above would not help here,
        // as it is only consulted when a bone is popped.
        std::set<const _sSerial::_sBone*> chain;
        for (_sSerial::_sBone* c = bone->child; c != nullptr && chain.insert(c).second; c = c->sibling)
            children.push_back(c);
        for (auto c = children.rbegin(); c != children.rend(); ++c) stack.emplace_back(*c, flags);
    }
}

// Null means that the bone has no shape or that its database is not added. The record belongs to
// boneMap_ and dies in removeDatabase, so callers must not delete it or keep it beyond that.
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
