// Fuzz target: animation files from memory, played. Whatever the bytes, a
// database that decodes is evaluated (every node, camera and parameter at
// frames -1, 0, 0.5, N - 1 and N + 1, mirrored too and through a skeleton
// filter) and bound to a generated character in each binding (by order, by
// name, swapped), then played, stepped and blended: animators stay inside
// their tables and drive only nodes of the character's trees.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "anim/AnimDatabase.h"
#include "anim/SceneObject.h"
#include "runtime/object/System.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/writers/AnimFixture.h"
#include "tests/support/PacketQueue.h"
#include "tools/writers/SkeletonFixture.h"

namespace {

using namespace vrl;
using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;
using fuzz::require;

// Hand_R appears twice and the last name is empty, so binding by name meets both duplicates and a
// blank.
const std::vector<std::string>& boneNames() {
    static const std::vector<std::string> names = {"root", "Hip", "Foot_L", "Foot_R", "Hand_R", "Hand_R", "eye_l", ""};
    return names;
}

// Two skeletons of the names above (the second a short copy), every bone
// under the one before it but the hands and eyes under Hip.
_sSerial::_sSceneDatabase* character() {
    // Built on the first call and shared by every later input, so playing must leave it usable for
    // the next one.
    static _sSerial::_sSceneDatabase* db = [] {
        skeletonfixture::Scene scene;
        scene.shapes = {{"quad", false, {0.0f, 0.0f, 0.0f, 1.0f}}};
        skeletonfixture::Skeleton body{"body", 0, {}}, copy{"copy", 0, {}};
        for (size_t i = 0; i < boneNames().size(); ++i) {
            // Bone 0 is the root, 1 to 3 form a chain (3 hangs under 2), and 4 to 7 all hang under
            // bone 1.
            const int32_t parent = i == 0 ? -1 : i >= 4 ? 1 : static_cast<int32_t>(i) - 1;
            body.bones.push_back({boneNames()[i], parent, -1, i == 1 ? 0 : -1});
            if (i < 5) copy.bones.push_back({boneNames()[i], parent});
        }
        scene.skeletons = {body, copy};
        return skeletonfixture::build(scene);
    }();
    return db;
}

// For 40 frames this gives -1, 0, 0.5, 39, 41 and NaN; for 0 frames the two derived values become
// -1 and 1. Callers therefore get frames before the start, past the end and not a number at all.
std::vector<float> framesOf(float n) { return {-1.0f, 0.0f, 0.5f, n - 1.0f, n + 1.0f, NAN}; }

void evaluate(const AnimDatabase* db, float n) {
    const _sVector3d offsets[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // Only three offsets are supplied while the loop below passes every node's index, so from the
    // fourth node on the filter is asked about an index beyond them.
    const SkeletonFilter filter{offsets, 3};
    _sCamera camera;
    for (float f : framesOf(n)) {
        const auto& nodes = db->_sceneNodePropertyVector;
        for (int32_t i = 0; i < nodes.count; ++i) {
            const SceneNodeProperty* p = nodes.data[i];
            if (p == nullptr) continue;
            _sVector3d t, s;
            _sQuaternion q;
            for (bool mirror : {false, true}) {
                p->calcTranslation(t, f, mirror);
                p->calcTranslation(t, f, &filter, static_cast<unsigned long>(i), mirror);
                p->calcQuaternion(q, f, mirror);
            }
            p->calcScale(s, f);
        }
        const auto& cameras = db->_cameraPropertyVector;
        // The animator is a temporary that lives for this one update, and all cameras write to the
        // same output, whose contents are not checked.
        for (int32_t i = 0; i < cameras.count; ++i)
            if (cameras.data[i] != nullptr) CameraAnimator(cameras.data[i], &camera).update(f);
        const auto& sets = db->_customParameterSetVector;
        for (int32_t i = 0; i < sets.count; ++i) {
            CustomParameterSet set(sets.data[i]);
            for (const auto& [name, index] : *set._pName2IndexMap) {
                // Lookup by name and by index must agree. NaN never equals itself, so a NaN value
                // has to be let through separately.
                require(set.getValue(name, f) == set.getValue(index, f) || std::isnan(set.getValue(index, f)));
                (void)set.getValue(static_cast<uint16_t>(index + 1), f);
            }
            // A name the set does not hold must read as 0.
            require(set.getValue(std::string("\x01 none"), f) == 0.0f);
        }
    }
}

// Every bound animator drives a node of the object's trees, found again
// through the node map.
void checkBinding(const SceneObject& o, const Animation& a) {
    // The number of bound animators may be below the array's size, since not every animated node
    // need find a bone, but never above it.
    require(a._transformAnimatorNumber <= a._transformAnimatorArraySize);
    require(a._cameraAnimatorNumber <= a._cameraAnimatorArraySize);
    for (uint16_t i = 0; i < a._transformAnimatorNumber; ++i) {
        const TransformAnimator* t = a._pTransformAnimatorArray[i];
        require(t != nullptr && a.getAnimator(t->_pSceneNode) != nullptr);
        bool inTree = false;
        // Looks the node up by its ID in each tree and compares pointers, so a node of another
        // object with the same ID would not pass.
        for (uint32_t k = 0; k < o._treeNumber && !inTree; ++k)
            inTree = o._ppTree[k]->getNode(t->_pSceneNode->ulNodeID) == t->_pSceneNode;
        require(inTree);
    }
}

// Plays one database on two objects, one for each value of the per-bone flag. The manager gets its
// camera and packet list before the first object exists, and the list is destroyed only after both
// objects have gone out of scope.
void play(AnimDatabase* db) {
    _sCamera camera;
    camera.fAspect = 1.0f;
    camera.fNear = 1.0f;
    camera.fFar = 100.0f;
    _sSceneManager manager;
    manager.attachCamera(&camera);
    manager.createPacketList(256);
    for (bool perBone : {false, true}) {
        SceneObject o(&manager, character(), perBone, SceneObject::kALL_SKELETON, 4, 2, 3);
        // One animation for each binding, all on the same database. The code below counts on a new
        // object numbering them 1, 2 and 3.
        const uint32_t ids[3] = {o.addResource(db, 0, false, false), o.addResource(db, 0, true, false),
                                 o.addResource(db, 0, true, true)};
        for (uint32_t id : ids) {
            require(id != 0);
            Animation& a = *o.getAnimation(id);
            checkBinding(o, a);
            // Animation 1 plays once and the others loop; animation 3 also runs backwards at one
            // and a half speed, so stepping crosses both ends of the range.
            a.start(id == 1 ? Animation::kONCE : Animation::kLOOP, 0.0f);
            a._speed = id == 3 ? -1.5f : 1.0f;
        }
        const float n = static_cast<float>(o.getAnimation(1)->_frameNumber);
        for (float f : framesOf(n)) {
            o.addAnimBlend(o.getAnimation(ids[0]), 1.0f, f, 0);
            o.addAnimBlend(o.getAnimation(ids[2]), 0.5f);
            // The rate calls up to endAnimBlendSettingPerBone belong to this animation: first a
            // rate for all bones, then a different one for bone 2 alone.
            o.startAnimBlendSettingPerBone(o.getAnimation(ids[1]), f, 1);
            o.setBlendRateAllBone(0.25f, 0);
            o.setBlendRatePerBone(2, 0.75f, 1);
            o.endAnimBlendSettingPerBone();
            // The negated frame turns 39 into -39 and -1 into 1, so blending also sees frames far
            // before the start.
            o.addAnimBlend(o.getAnimation(ids[0]), 0.5f, -f, 1);
            o.update();
            // Steps one animation by itself, then the whole object at an explicit frame, after the
            // update above that takes none.
            o.getAnimation(ids[1])->update(f);
            o.update(f);
            o.addScene();
        }
        o.updateLocalMatrixOnly();
        o.updateAnimationState();
        testsupport::clearPackets(manager);
        // Removes the middle animation first, so destroying the rest has to cope with a gap.
        o.destroyAnimation(ids[1]);
        o.destroyAllAnimation();
    }
    manager.destroyPacketList();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (pelorin::System::initializeSystem(0), true);
    (void)started;
    // The limit is 1 MiB, since each accepted file is evaluated and played many times over.
    if (size > (1u << 20)) return 0;
    AnimDatabase* db = AnimDatabase::createFromMemory(data, static_cast<uint32_t>(size), 0);
    if (db != nullptr) {
        const SceneProperty* header = db->_pSceneProperty;
        // A database can decode without a scene header; it then counts as having 0 frames.
        evaluate(db, header != nullptr ? static_cast<float>(header->_frameNumber) : 0.0f);
        play(db);
        // The objects and animations made in play are gone by now, so nothing there still uses the
        // database.
        db->destroy();
    }
    // Runs even when the create failed, so each input begins with an empty registry.
    AnimDatabase::terminate();
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    static const bool started = (pelorin::System::initializeSystem(0), true);
    (void)started;
    // The order differs from the skeleton's and Hand_L is no bone of it, so order and name binding
    // disagree and one name finds no match.
    animfixture::Database swapped = animfixture::motion({"Foot_L", "Hand_L", "Hip", "root", "Hand_R"}, 12, 0.5f);
    // The header claims 0 frames although the motion was made for 12, which seeds the case of keys
    // beyond the stated length.
    swapped.frameNumber = 0;
    for (const animfixture::Database& spec :
         {animfixture::everyKind(), animfixture::motion(boneNames(), 40), swapped, animfixture::Database{}}) {
        AnimDatabase* db = animfixture::build(spec);
        // Four specs, each written with the flag off and on, give eight seeds.
        for (bool big : {false, true}) {
            const animfixture::Bytes file = animfixture::write(db, big);
            seeds->emplace_back(file.begin(), file.end());
        }
        db->unlink();
    }
}
