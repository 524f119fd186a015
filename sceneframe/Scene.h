// KScene::Scene: the scene framework's renderer hub, one object published in
// instance_ from the framework's construction to its destruction. It keeps
// the renderer's feature switches, the values the game sets per frame
// (handed from the draw phase to the render, double-buffered), the bone
// records of every registered skeleton, the notice overlay's hand-over and
// the scene databases' index-buffer uploads: a database asks for one in the
// game-side list, the draw phase flips the lists, and the main thread
// uploads the other list's databases before it renders.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sceneframe/MainLight.h"
#include "sceneframe/Deformable.h"
#include "sceneframe/Material.h"
#include "sceneframe/RenderConfig.h"
#include "sceneframe/SceneView.h"
#include "src/scene/GL/SceneFrameBuffer.h"
#include "src/serial/Math.h"

class _sModel;
class _sModelNode;
class _sNode;
class _sSceneManager;
class _sTree;
struct scenePacket;

namespace _sSerial {
class _sBone;
class _sDisplayList;
class _sSceneDatabase;
class _sState;
class _sTexture;
}  // namespace _sSerial

namespace KScene {

class Batch;
class Bone;
class Light;
class MainShaderConst;
class MainShaderInstance;
class Model;
class PlanarShadow;
class Shadowmap;
class PostEffect;
class SceneObj;
class ShaderConvolution;
class ShaderMain;
class ShaderSynthesis;
class SceneDatabase;
class TexList;

struct GlareParam {
    GlareParam() = default;
    GlareParam(float s, float b) : scale(s), bias(b) {}
    float scale = 0.0f;
    float bias = 0.0f;
};

struct DofParam {
    DofParam() = default;
    DofParam(float a, float b, float c) { set(a, b, c); }
    // A zero c stores 0 in the third value instead of dividing by it.
    void set(float a, float b, float c);
    float value[4] = {1000.0f, 0.0f, 0.0f, 0.0f};
};

class Scene {
    // First, so that the public groups below refer to a built view.
    ViewRenderer view_;

public:
    using ShadowmapGroup = KScene::ShadowmapGroup;

    // Filled by the game; models join one by their group id.
    std::vector<ShadowmapGroup>& shadowmapGroups = view_.lists.groups;
    // The shadow-map mip level of each player slot (0 full detail), written
    // by the game's player manager per scene.
    int32_t shadowmapMipLevel[4] = {0, 0, 0, 0};

    enum : uint32_t {
        FEATURE_GLARE = 0x1,
        FEATURE_DEPTH_OF_FIELD = 0x2,
        FEATURE_SELF_SHADOW = 0x4,
        FEATURE_PLANAR_SHADOW = 0x10,
        FEATURE_HARDWARE_SHADOWMAP = 0x80,
        FEATURE_AFTERIMAGE = 0x100,
        FEATURE_HAIR = 0x800,
        FEATURE_COLOR_CONVERSION = 0x1000,
        FEATURE_NOISE = 0x2000,
    };

    // The values one frame's render reads.
    struct FrameValues {
        GlareParam glare;
        DofParam dof;
        float afterimageA = 1.0f;
        float afterimageB = 0.0f;
        float noise = 0.0f;
    };

    // Main thread, from the framework's construction.
    static void initialize(const RenderConfig* config);
    static void terminate();
    // Main thread, at the start and the end of every scene execution.
    static void preRender();
    static void postRender();
    // Game thread, last in the game's draw phase.
    static void executeInDrawPhase();

    // Game thread: the database's index buffer is uploaded before the render
    // that follows the next draw phase.
    static void requestUpdate(SceneDatabase* db);
    // Takes every request of the database out of both lists.
    static void removeUpdateRequest(SceneDatabase* db);

    // The game-side half of every double-buffered list.
    static int bufferIndex() { return bufferIndex_; }
    // Game or main thread while the other is not at its lists.
    static const std::vector<SceneDatabase*>& updateRequests(int index) { return updateRequests_[index & 1]; }

    static Scene* instance_;

    // The whole file with two zero bytes after it, size = length + 2; null
    // (size untouched) when it does not open. The caller frees it (delete[]).
    static char* loadFile(int& size, const char* path);

    // The pairs prepareShader compiles: by position, the shorter list's last
    // key standing in for the rest of the longer one.
    static std::vector<std::pair<unsigned, unsigned>> shaderPairs(const unsigned* vsKeys, int vsCount,
                                                                  const unsigned* psKeys, int psCount);
    // The creation records of the two createFrameBuffer forms.
    static _sSceneFrameBuffer::Param frameBufferParam(int w, int h, bool depth, _sScene::TEXTURE_FORMAT format,
                                                      bool stencil, int samples);
    static _sSceneFrameBuffer::Param frameBufferParam(_sSerial::_sTexture* colour, _sSerial::_sTexture* depth,
                                                      bool stencil);

    // Game, at start-up: the renderer draws the pass from now on.
    void setSceneManager(_sSceneManager* pass);
    const std::vector<_sSceneManager*>& sceneManagers() const { return passes_; }
    // The engine's packet execution of a registered pass; data is the hub.
    static void renderCallback(void* data);
    // Main thread: the whole drawing of the current pass.
    void render();
    void drawView(_sSceneManager* pass);
    void entryModelPacket(const scenePacket& packet, const _sSerial::_sMatrix34& view);
    void drawSortGroup(const SortGroup& entry);
    void drawShadowmapGroup(int group);
    // For the coming render: pass from's models drawn again in pass to.
    void copyDrawRequest(int to, int from) { view_.copyDrawRequest(to, from); }
    // A full-viewport quad at the far plane with the current render state.
    static void drawRect(float uMin, float uMax, float vMin, float vMax);
    // Texture coordinates shifted by offset texels of a w x h texture.
    static void drawRect(int w, int h, float offset);
    // A frame width pixels wide inside the viewport, culling off.
    static void drawBorder(int width);
    MainShaderConst& constants() { return *constants_; }

    // Game thread: the scene object's executeInDrawPhase runs in the next
    // draw phase.
    void addToScene(SceneObj& object);

    // The engine's tree hooks: a companion for every model node, and the
    // same for one node's sub-tree (a graft).
    void addTree(const _sTree& tree);
    void removeTree(const _sTree& tree);
    void addSubTree(const _sNode* node);
    void removeSubTree(const _sNode* node);

    // The model operations for the game, through the engine model's
    // companion (nothing, or null, without one).
    void replaceDisplayListInModel(_sModel* model, int i, _sSerial::_sDisplayList* list);
    Batch* getBatchFromModel(_sModel* model, int i);
    // The list the slot held before, which the caller owns; null for a node
    // that is no model node.
    TexList* replaceTextureInShape(_sNode* node, int i, TexList* list);
    void createBoundingSphereInModel(_sModel* model, const float* radii, int n, bool moves);
    void setBoundingSphereCenterInModel(_sModel* model, const _sSerial::_sVector3d& centre, int i);
    bool isShadowModelNode(_sModelNode* node) const;

    void setSceneManagerIdForPostEffect(int id) { postEffectPassId_ = id; }
    int sceneManagerIdForPostEffect() const { return postEffectPassId_; }

    void captureFrame();
    void captureCompleteFrame();
    bool captureRequest(int i) const { return i >= 0 && i < 4 && capture_[i]; }
    void saveCompleteFrameToFile(const char* path) { captureFileName_ = path != nullptr ? path : ""; }
    const std::string& captureFileName() const { return captureFileName_; }

    // Forwarded to the shadow map and the planar shadow when there are
    // such; 1 tap without a shadow map.
    int getShadowmapSampleNumber() const;
    void setShadowmapSampleNumber(int n);
    void setPlanarShadowBlurWidth(int n);
    Shadowmap* shadowmap() const { return shadowmap_; }
    PlanarShadow* planarShadow() const { return planarShadow_; }

    _sSceneFrameBuffer* getFrameBuffer() const { return frameBuffer_; }
    // Main thread; the shadow objects call them while the hub is being made.
    static _sSceneFrameBuffer* createFrameBuffer(int w, int h, bool depth, _sScene::TEXTURE_FORMAT format,
                                                 bool stencil, int samples);
    static _sSceneFrameBuffer* createFrameBuffer(_sSerial::_sTexture* colour, _sSerial::_sTexture* depth,
                                                 bool stencil);

    // The engine's database hooks: bone records and materials of a database.
    void addDatabase(_sSerial::_sSceneDatabase* db);
    void removeDatabase(_sSerial::_sSceneDatabase* db);
    // One bone and, with what it adds to the inherited flags, its sub-tree.
    void addSkeleton(_sSerial::_sBone* bone, unsigned flags);
    // Under the execute lock; null when the bone has no record.
    Bone* getBone(const _sSerial::_sBone* bone) const;
    std::size_t boneCount() const;

    // Compiles the variants ahead of use; the instances go at once.
    void prepareShader(const unsigned* vsKeys, int vsCount, const unsigned* psKeys, int psCount);
    // A new instance for the caller; null without the main shader sources.
    MainShaderInstance* addShader(unsigned vsKey, unsigned psKey);
    // The material of a render state, or null; under the execute lock.
    Material* getMaterial(const _sSerial::_sState* state);
    const Material* getMaterial(const _sSerial::_sState* state) const;
    std::size_t materialCount() const;

    // Game thread: the batch flips in the next draw phase. A batch going
    // away leaves the queue.
    void addLockedBatch(Batch* batch);
    void removeLockedBatch(Batch* batch);

    // Pending values: the game writes them; the draw phase hands them over.
    FrameValues& pendingFrameValues() { return pending_; }
    const FrameValues& currentFrameValues() const { return current_; }
    Light& light() { return *light_; }
    const RenderConfig& config() const { return config_; }
    // The ".fx" sources were all read.
    bool shaderSourcesRead() const { return shaderSourcesRead_; }
    const std::string& shaderFolder() const { return shaderFolder_; }
    const _sSerial::_sMatrix34& colourConversion() const { return colourConversion_; }
    // The image passes; null without their shader sources (and so without
    // GL).
    ShaderConvolution* convolutionShader() const { return convolution_.get(); }
    ShaderSynthesis* synthesisShader() const { return synthesis_.get(); }
    PostEffect* postEffect() const { return postEffect_.get(); }
    int windowWidth() const { return windowWidth_; }
    int windowHeight() const { return windowHeight_; }

    // The renderer's switches; the game sets or clears the self shadow.
    uint32_t feature = 0;

private:
    explicit Scene(const RenderConfig* config);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void loadShader(const char* folder);
    // The shadow map and the planar shadow as the feature word says, and
    // their end (first of everything the hub owns).
    void createShadows();
    void destroyShadows();
    // The post effect and what the synthesis gets from the configuration.
    void createPostEffect();
    // The post-effect pass's image passes and the capture after them.
    void drawPostEffect(_sSceneManager* pass);
    void drawPhase();
    void afterDrawPhase();
    void afterRender();

    static void createDatabaseCallBack(_sSerial::_sSceneDatabase* db);
    static void destroyDatabaseCallBack(_sSerial::_sSceneDatabase* db);
    static void createTreeCallBack(_sTree* tree);
    static void destroyTreeCallBack(_sTree* tree);
    // The companion of one model node, made or dropped.
    void attach(const _sNode* node);
    void detach(const _sNode* node);

    std::map<const _sSerial::_sBone*, Bone*> boneMap_;
    MaterialManager materials_;
    std::unique_ptr<ShaderMain> shaderMain_;
    std::unique_ptr<ShaderConvolution> convolution_;
    std::unique_ptr<ShaderSynthesis> synthesis_;
    std::unique_ptr<PostEffect> postEffect_;
    Light* light_ = nullptr;
    Shadowmap* shadowmap_ = nullptr;
    PlanarShadow* planarShadow_ = nullptr;
    RenderConfig config_;
    int postEffectPassId_ = 1;
    bool capture_[4] = {false, false, false, false};
    FrameValues current_;
    FrameValues pending_;
    _sSceneFrameBuffer* frameBuffer_ = nullptr;
    std::string captureFileName_;
    _sSerial::_sMatrix34 colourConversion_ = _sSerial::_sMatrix34::zero;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    std::vector<Batch*> lockedBatches_;
    std::unique_ptr<MainShaderConst> constants_;
    std::vector<_sSceneManager*> passes_;
    std::vector<SceneObj*> sceneObjects_;
    std::string shaderFolder_;
    bool shaderSourcesRead_ = false;

    static inline int bufferIndex_ = 0;
    static inline std::vector<SceneDatabase*> updateRequests_[2];
};

}  // namespace KScene
