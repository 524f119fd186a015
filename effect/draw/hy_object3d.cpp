/*
 * Draws an effect model through a vrl::SceneObject and tells where its nodes are. The constructor
 * builds the scene object from the model's database and the current pass, SetMotion replaces its
 * animation and SetFrameMotion moves that to a frame. Draw copies attributes, sort group and
 * matrix from g_pEnv to the first tree and then adds the object to the scene, so the environment
 * must be set up before it.
 */
#include "effect/draw/hy_object3d.h"

#include "anim/AnimDatabase.h"
#include "anim/Animation.h"
#include "anim/SceneObject.h"
#include "effect/draw/hy_resource.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"
#include "src/serial/SceneDatabase.h"

namespace {

_sTree* firstTree(const vrl::SceneObject* object) {
    return object != nullptr && object->_treeNumber > 0 && object->_ppTree != nullptr ? object->_ppTree[0] : nullptr;
}

}  // namespace

HyObject3D::HyObject3D(HyModel* model, HyTexture*) : model(model) {
    database = model != nullptr ? model->database : nullptr;
    // The pass is fixed here. A later HyEnv::setCurrent changes the state Draw reads, but hands
    // the scene object no new pass.
    _sSceneManager* pass = g_pEnv != nullptr ? g_pEnv->GetSceneManager() : nullptr;
    sceneObject = new vrl::SceneObject(pass, database, false, 0xFFFFFFFFu, 32, 1, 32);
}

HyObject3D::~HyObject3D() {
    if (sceneObject != nullptr) sceneObject->destroy();
    delete sceneObject;
    sceneObject = nullptr;
}

uint32_t HyObject3D::GetNodeCount() const {
    const _sTree* tree = firstTree(sceneObject);
    return tree != nullptr ? tree->ulNodeNumber : 0;
}

int HyObject3D::GetNodeMatrix(IzMatrix* out, int n) const {
    const _sTree* tree = firstTree(sceneObject);
    if (tree == nullptr || out == nullptr || n < 0 || static_cast<uint32_t>(n) >= tree->ulNodeNumber) return 0;
    _sNode* node = tree->getNode(static_cast<uint32_t>(n));
    if (node == nullptr) return 0;
    _sSerial::_sMatrix34 m = _sSerial::_sMatrix34::unit;
    // Bounded by the node count, so a broken parent chain cannot loop.
    for (uint32_t steps = 0; node != nullptr && steps <= tree->ulNodeNumber; ++steps, node = node->getParent()) {
        // Each parent is multiplied on the left: for a node C under B under A the result is A * B
        // * C. Nodes of other types add nothing, but the walk goes on through them.
        if (node->isType(_sNode::kTYPE_SCENE_NODE)) m = static_cast<_sSceneNode*>(node)->mtxL * m;
    }
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) out->m[row][column] = m.m[row][column];
    out->m[3][0] = out->m[3][1] = out->m[3][2] = 0.0f;
    out->m[3][3] = 1.0f;
    return 1;
}

// Returns 0 with out untouched when the node does not exist or a pointer is null.
int HyObject3D::GetNodeConverted(IzMatrix* out, const IzMatrix* parent, int n) const {
    IzMatrix node;
    if (out == nullptr || parent == nullptr || !GetNodeMatrix(&node, n)) return 0;
    IzMatrixMul(out, parent, &node);
    return 1;
}

int HyObject3D::GetNodeConverted(IzMatrix* out, const KfVector* translation, const IzRotation* rotation,
                                 const KfVector* scale, int n) const {
    IzMatrix node;
    if (out == nullptr || !GetNodeMatrix(&node, n)) return 0;
    // Null parts are skipped; with all three null the result is the plain node matrix.
    IzMatrixUnit(out);
    if (translation != nullptr) IzMatrixTranslate(out, translation);
    if (rotation != nullptr) IzMatrixRotate(out, rotation);
    if (scale != nullptr) IzMatrixScale(out, scale);
    IzMatrixMul(out, &node);
    return 1;
}

void HyObject3D::SetUvOffset(int32_t set, float u, float v) {
    if (set < 0 || set > 1) return;
    uvOffsetU[set] = u;
    uvOffsetV[set] = v;
}

// The argument types choose the overload: SetUvOffset(1, 0.5f, 0.0f) and SetUvOffset(0.5f, 0.0f,
// 1) both write set 1.
void HyObject3D::SetUvOffset(float u, float v, uint8_t set) { SetUvOffset(static_cast<int32_t>(set), u, v); }

int HyObject3D::GetUvOffset(int32_t set, float* u, float* v) const {
    if (set < 0 || set > 1) return 0;
    *u = uvOffsetU[set];
    *v = uvOffsetV[set];
    return 1;
}

int HyObject3D::GetUvOffset(float* u, float* v, uint8_t set) const {
    return GetUvOffset(static_cast<int32_t>(set), u, v);
}

void HyObject3D::AddUvOffset(int32_t set, float du, float dv) {
    if (set < 0 || set > 1) return;
    // The sum is not wrapped: 0.75 plus 0.5 is kept as 1.25.
    uvOffsetU[set] += du;
    uvOffsetV[set] += dv;
}

void HyObject3D::AddUvOffset(float du, float dv, uint8_t set) { AddUvOffset(static_cast<int32_t>(set), du, dv); }

void HyObject3D::SetMotion(HyMotion* newMotion) {
    motion = newMotion;
    if (sceneObject == nullptr) return;
    // Old animations go first because SetFrameMotion updates the first entry of the map, which has
    // to be the motion set here.
    sceneObject->destroyAllAnimation();
    sceneObject->addResource(motion != nullptr ? motion->database : nullptr, 0, true, false);
    sceneObject->startAnimation(static_cast<vrl::Animation::PLAY_MODE>(0), 0.0f);
}

void HyObject3D::SetFrameMotion(float frame) {
    motionFrame = frame;
    if (sceneObject == nullptr || !sceneObject->_pId2AnimationMap || sceneObject->_pId2AnimationMap->empty()) return;
    sceneObject->_pId2AnimationMap->begin()->second->update(frame);
}

int32_t HyObject3D::GetTextureSurfaceNumber() const { return database != nullptr ? database->getTextureNumber() : 0; }

int HyObject3D::Draw() {
    if (g_pEnv == nullptr) return 1;
    const HyAttribute& a = *g_pEnv->GetAttribute();
    _sScene::BLEND_MODE mode = 0;
    // These presets stay for blend code 0 and are the same pair that code 3 gives.
    _sScene::BLEND_FACTOR source = 4, destination = 5;
    HyBlendModeAndFactor(a.blendCode, &mode, &source, &destination);
    const bool forcedAlpha = (a.flags & (kFLAG_TRANSLUCENT | kFLAG_BLEND_OVERRIDE)) != 0 &&
                             (a.flags & kFLAG_NO_FORCED_ALPHA) == 0;
    if (_sTree* tree = firstTree(sceneObject)) {
        tree->enableForcedAlpha(forcedAlpha);
        for (unsigned char set = 0; set < 2; ++set) tree->setUVOffset({uvOffsetU[set], uvOffsetV[set]}, set);
        if ((a.flags & (kFLAG_FILTER_COLOR | kFLAG_FILTER_COLOR2)) != 0) {
            // Clamped above only; the low byte of the truncated value (far
            // negative values are held where the conversion is defined).
            const auto byte = [](float c) {
                // 0.5 gives 127, and -0.5 gives -127, whose low byte is 129. The lower bound times
                // 255 is -2139095040, which still fits an int32_t.
                const float scaled = (c > 1.0f ? 1.0f : c < -8388608.0f ? -8388608.0f : c) * 255.0f;
                return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu;
            };
            const uint32_t alpha = byte(a.color.a);
            tree->enableFilterColor(true);
            tree->setFilterColor(_sSerial::_sColor8{alpha << 24 | byte(a.color.r) << 16 | byte(a.color.g) << 8 |
                                                    byte(a.color.b)});
            // Alpha 127 sets about 0.498; 254 and 255 make no call.
            if (alpha <= 253) tree->setTransparency(static_cast<float>(alpha) / 255.0f);
        } else {
            tree->enableFilterColor(false);
        }
        const bool blendOverride = (a.flags & kFLAG_BLEND_OVERRIDE) != 0;
        tree->setEnalbleForcedBlendMode(blendOverride);
        // Without the override flag the blend code does not reach the tree.
        if (blendOverride) tree->setBlendMode(mode, source, destination);
        tree->setSortGroup(g_pEnv->GetSortGroup());
        const IzMatrix* placement = g_pEnv->GetCurrentMatrix();
        // The placement goes into the tree before toWorldMatrix runs below; keep that order.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column) tree->mtxBase.m[row][column] = placement->m[row][column];
    }
    if (sceneObject != nullptr) {
        sceneObject->toWorldMatrix();
        sceneObject->addScene();
    }
    return 1;
}

void GetNodeWorldOffPos(HyObject3D* object, IzMatrix* parent, long node, KfVector* offset, KfVector* out) {
    IzMatrix m;
    // The range is checked before the cast because a 64-bit long such as 4294967296 would be cut
    // to 0 and name the wrong node. A null parent is refused by GetNodeConverted, and out then
    // stays unwritten.
    if (object == nullptr || offset == nullptr || out == nullptr || node < INT32_MIN || node > INT32_MAX ||
        !object->GetNodeConverted(&m, parent, static_cast<int>(node)))
        return;
    KfVector t;
    IzMatrixGetTranslate(&t, &m);
    KfVector d = *offset;
    // The offset is turned as a vector and the node's translation added afterwards: translation
    // (1, 2, 3) and a turned offset of (0, 1, 0) give (1, 3, 3). Since out is written last, it may
    // be the same object as offset.
    IzMatrixCalcVector(&d, &m, offset);
    out->x = t.x + d.x;
    out->y = t.y + d.y;
    out->z = t.z + d.z;
}
