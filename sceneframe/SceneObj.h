// KScene::SceneObj: one drawable, animatable instance of an initialised
// scene database in one scene pass (a player body, a racket, a court). It
// wraps the animation library's scene object, which owns a node tree per
// skeleton and the animations bound to them, and adds the renderer's side:
// the companions found in its trees, one matrix palette per vertex-blended
// tree (copied once per draw phase, so the render never reads matrices the
// update is writing) and the draw-phase hand-over of its models to the
// pass. Deleted on the main thread through its deferred manager.
#pragma once

#include <memory>
#include <vector>

#include "sceneframe/Deferred.h"
#include "src/serial/Math.h"

class _sNode;
class _sSceneManager;
class _sSceneNode;
class _sTree;

namespace _sSerial {
class _sBone;
class _sSkeleton;
}  // namespace _sSerial

namespace vrl {
class AnimDatabase;
class Animation;
class SceneObject;
}  // namespace vrl

namespace KScene {

class Model;
class Morphing;
class SceneDatabase;

class SceneObj : public Deferred<SceneObj> {
public:
    // Negative counts of animations, blend rows and blend entries mean 32,
    // 1 and 32; skeleton -1 makes a tree per skeleton.
    SceneObj(_sSceneManager* pass, SceneDatabase* db, int skeleton = -1, bool blendPerBone = false,
             int animationNumber = -1, int blendRowNumber = -1, int blendEntryNumber = -1);
    ~SceneObj();
    SceneObj(const SceneObj&) = delete;
    SceneObj& operator=(const SceneObj&) = delete;

    // From now on the renderer calls executeInDrawPhase every draw phase.
    void addScene();
    void executeInDrawPhase();

    _sTree* getTree(int n) const;
    int getTreeNumber() const;
    _sNode* getRootNode() const;
    // Game thread, update phase: graft bone's hierarchy in place of node's
    // sub-tree (replace) or under node (append) in tree n. Both wait for
    // the render in flight first: the engine deletes the old nodes.
    void replaceSubTree(_sSceneNode* node, _sSerial::_sBone* bone, _sSerial::_sSkeleton* skeleton, int n);
    void appendSubTree(_sSceneNode* node, _sSerial::_sBone* bone, _sSerial::_sSkeleton* skeleton, int n);
    void getMorphingArray(std::vector<Morphing*>& out) const;

    void setLightId(int id);
    void disableWorldTransform();
    void setShadowmapGroupId(int id);
    void resetDeformable();
    void setEnableDeformable(bool on);
    void enableForcedAlpha(bool on);
    void setTransparency(float t);
    void setWorldMatrix(const _sSerial::_sMatrix34* m);

    int addResource(vrl::AnimDatabase* db, int id, bool bindByName, bool swapLR);
    void destroyAnimation(int id);
    // Counted from 1; null for 0 or past the last.
    vrl::Animation* getAnimation(int n) const;
    void startAnimation(int mode, float frame);
    void stopAnimation();
    void suspendAnimation();
    void addAnimBlend(vrl::Animation* animation, float rate, float frame, unsigned short row);
    void addAnimBlend(vrl::Animation* animation, float rate);

    // A negative frame steps every playing animation by its own step.
    void updateLocalMatrix(float frame);
    void updateTree();
    void updateWorldMatrix();
    void update(float frame);

    vrl::SceneObject* sceneObject() const { return object_.get(); }
    int getModelNumber() const { return static_cast<int>(models_.size()); }
    Model* getModel(int i) const;
    // Tree n's palette: b blend matrices then the identity; null without
    // vertex blending.
    const _sSerial::_sMatrix34* palette(int n) const;
    int paletteSize(int n) const;

private:
    void createModelArray();
    void assignMatrixPalette(int tree);

    std::unique_ptr<vrl::SceneObject> object_;
    std::vector<std::unique_ptr<_sSerial::_sMatrix34[]>> palettes_;
    std::vector<int> paletteSizes_;
    std::vector<Model*> models_;
    // The first model of each tree in models_, and the end.
    std::vector<std::size_t> treeStart_;
};

}  // namespace KScene
