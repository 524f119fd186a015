/*
 * Binds an animation clip to a scene object's nodes and camera and plays it. The constructor
 * creates one animator per binding and applies frame 0; start, suspend, restart and stop then
 * change the state and add the animation to or remove it from the scene object's playing list. The
 * update without arguments applies the current frame, advances it by speed or elapsed time, and
 * last handles the end of play. The current frame and the state link these steps, so their order
 * matters.
 */
#include "anim/Animation.h"

#include <cstring>

#include "anim/SceneObject.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"

namespace vrl {

Animation::Animation(SceneObject* owner, AnimDatabase* database, uint16_t id, bool bindByName, bool swapLR)
    : _pAnimDatabase(database),
      _pSceneObject(owner),
      _pCustomParameterSetMap(std::make_unique<std::map<std::string, CustomParameterSet*>>()),
      _bMirror(swapLR),
      _pName2AnimatorTable(std::make_unique<_sItemTable<std::string, TransformAnimator*>>()),
      _id(id),
      _pNode2AnimatorMap(std::make_unique<std::map<_sNode*, TransformAnimator*>>()) {
    if (database != nullptr && database->_pSceneProperty != nullptr)
        _frameNumber = static_cast<uint16_t>(database->_pSceneProperty->_frameNumber);

    const int32_t nodes = database != nullptr ? database->_sceneNodePropertyVector.count : 0;
    _transformAnimatorArraySize = static_cast<uint16_t>(nodes > 0 ? nodes : 0);
    if (_transformAnimatorArraySize != 0) {
        // Zero-filled, with one place per node property. Places past _transformAnimatorNumber stay
        // null.
        _pTransformAnimatorArray = new TransformAnimator*[_transformAnimatorArraySize]();
        // Mirrored binding goes by name in any case, so bindByName has no effect when swapLR is
        // set.
        _transformAnimatorNumber =
            swapLR ? initializeTransformAnimatorSwapLR() : initializeTransformAnimator(bindByName);
    }

    const int32_t cameras = database != nullptr ? database->_cameraPropertyVector.count : 0;
    _cameraAnimatorArraySize = static_cast<uint8_t>(cameras > 0 ? cameras : 0);
    if (_cameraAnimatorArraySize != 0) {
        _pCameraAnimatorArray = new CameraAnimator*[_cameraAnimatorArraySize]();
        _cameraAnimatorNumber = initializeCameraAnimator();
    }

    if (database != nullptr) {
        const auto& sets = database->_customParameterSetVector;
        for (int32_t i = 0; i < sets.count; ++i) {
            CustomParameterSetProperty* property = sets.data[i];
            if (property == nullptr) continue;
            // Inserting null first means a set is created just for a new name; a later property
            // with the same name is ignored.
            auto [at, added] = _pCustomParameterSetMap->emplace(property->_name.getText(), nullptr);
            if (added) at->second = new CustomParameterSet(property);
        }
    }

    _startFrame = 0.0f;
    _endFrame = static_cast<float>(_frameNumber);
    // Needs the animators built above. It applies frame 0, so creating an animation already acts
    // on its targets before start is called.
    setDefaultData();
}

Animation::~Animation() {
    // The two lookup tables hold borrowed pointers and go before the animators they point to. The
    // parameter sets, by contrast, are owned by their map and deleted through it.
    _pNode2AnimatorMap.reset();
    _pName2AnimatorTable.reset();
    for (auto& [name, set] : *_pCustomParameterSetMap) delete set;
    _pCustomParameterSetMap.reset();
    for (uint8_t i = 0; i < _cameraAnimatorNumber; ++i) delete _pCameraAnimatorArray[i];
    delete[] _pCameraAnimatorArray;
    for (uint16_t i = 0; i < _transformAnimatorNumber; ++i) delete _pTransformAnimatorArray[i];
    delete[] _pTransformAnimatorArray;
    // The database is borrowed: the pointer is dropped and nothing is released.
    _pAnimDatabase = nullptr;
}

// Returns false when the array is full, which tells the callers to stop. The places are shared by
// all trees, not counted per tree. The cast relies on callers having checked for kTYPE_SCENE_NODE.
bool Animation::bind(SceneNodeProperty* property, _sNode* node) {
    if (_transformAnimatorNumber >= _transformAnimatorArraySize) return false;
    auto* animator = new TransformAnimator(property, static_cast<_sSceneNode*>(node));
    _pTransformAnimatorArray[_transformAnimatorNumber++] = animator;
    // The key is the property's own name, so under mirroring an animator is found by the unswapped
    // name.
    _pName2AnimatorTable->insert(property->getName(), animator);
    // emplace keeps the first animator bound to a node; later ones still run from the array but
    // are not found by node.
    _pNode2AnimatorMap->emplace(node, animator);
    return true;
}

uint16_t Animation::initializeTransformAnimator(bool byName) {
    _transformAnimatorNumber = 0;
    if (_pSceneObject == nullptr || _pAnimDatabase == nullptr) return 0;
    const auto& properties = _pAnimDatabase->_sceneNodePropertyVector;
    const uint32_t trees = _pSceneObject->_treeNumber;
    if (!byName) {
        // Node i of each tree (pre-order) to property i.
        for (uint32_t t = 0; t < trees; ++t) {
            const _sTree* tree = _pSceneObject->_ppTree[t];
            uint32_t i = 0;
            // The index advances for skipped nodes and properties too, keeping node i paired with
            // property i.
            for (_sNode* n = tree->pRoot; n != nullptr && i < _transformAnimatorArraySize; n = n->getNext(), ++i) {
                SceneNodeProperty* property = properties.data[i];
                if (property == nullptr || property->getName()[0] == '\0') continue;
                if (!n->isType(_sNode::kTYPE_SCENE_NODE)) continue;
                if (!bind(property, n)) return _transformAnimatorNumber;
            }
        }
        return _transformAnimatorNumber;
    }
    // The j-th node of the name, counted across the trees in order, to the
    // j-th property of that name.
    for (uint16_t p = 0; p < _transformAnimatorArraySize; ++p) {
        SceneNodeProperty* property = properties.data[p];
        if (property == nullptr) continue;
        const char* name = property->getName();
        if (name[0] == '\0') continue;
        // Counts down over matches in all trees. With index 2, two matches in the first tree bring
        // it to 0, and the first match in the second tree is taken.
        uint32_t wanted = property->_sameNameIndex;
        _sNode* found = nullptr;
        for (uint32_t t = 0; t < trees && found == nullptr; ++t) {
            const _sTree* tree = _pSceneObject->_ppTree[t];
            for (unsigned long k = 0;; ++k) {
                _sNode* n = tree->getNodeByName(name, k);
                if (n == nullptr) break;
                if (wanted-- == 0) {
                    found = n;
                    break;
                }
            }
        }
        // A match of another node type is left unbound, though it has used up its place in the
        // count.
        if (found != nullptr && found->isType(_sNode::kTYPE_SCENE_NODE) && !bind(property, found)) break;
    }
    return _transformAnimatorNumber;
}

// Sends a property whose name ends in _R or _L to the node of the opposite side: arm_R drives
// arm_L. Other names bind unchanged. Each tree is searched for each property, so one property can
// get an animator in several trees until the array is full.
uint16_t Animation::initializeTransformAnimatorSwapLR() {
    _transformAnimatorNumber = 0;
    if (_pSceneObject == nullptr || _pAnimDatabase == nullptr) return 0;
    const auto& properties = _pAnimDatabase->_sceneNodePropertyVector;
    // Holds the longest swappable name plus its terminator. Longer names are looked up unswapped.
    char swapped[kMAX_SWAP_NAME + 1];
    for (uint32_t t = 0; t < _pSceneObject->_treeNumber; ++t) {
        const _sTree* tree = _pSceneObject->_ppTree[t];
        for (uint16_t p = 0; p < _transformAnimatorArraySize; ++p) {
            SceneNodeProperty* property = properties.data[p];
            if (property == nullptr) continue;
            const char* name = property->getName();
            const size_t length = std::strlen(name);
            if (length == 0) continue;
            // The length test comes first, so that length - 2 cannot run below the start of the
            // name.
            if (length >= 2 && length <= kMAX_SWAP_NAME && name[length - 2] == '_' &&
                (name[length - 1] == 'R' || name[length - 1] == 'L')) {
                std::memcpy(swapped, name, length + 1);
                swapped[length - 1] = name[length - 1] == 'R' ? 'L' : 'R';
                // Points into the buffer, which the next swapped name overwrites; bind receives
                // the property, not this pointer.
                name = swapped;
            }
            _sNode* n = tree->getNodeByName(name);
            if (n != nullptr && n->isType(_sNode::kTYPE_SCENE_NODE) && !bind(property, n))
                return _transformAnimatorNumber;
        }
    }
    return _transformAnimatorNumber;
}

uint8_t Animation::initializeCameraAnimator() {
    _cameraAnimatorNumber = 0;
    _sSceneManager* manager = _pSceneObject != nullptr ? _pSceneObject->_pSceneManager : nullptr;
    // The animators keep the camera attached at this moment. Without one, no camera animators are
    // made.
    _sCamera* camera = manager != nullptr ? manager->getAttachedCamera() : nullptr;
    if (camera == nullptr || _pAnimDatabase == nullptr) return 0;
    const auto& properties = _pAnimDatabase->_cameraPropertyVector;
    for (uint8_t i = 0; i < _cameraAnimatorArraySize; ++i) {
        // Null entries are skipped, so the animators stay packed at the front and their number can
        // be below the array size.
        if (properties.data[i] == nullptr) continue;
        _pCameraAnimatorArray[_cameraAnimatorNumber++] = new CameraAnimator(properties.data[i], camera);
    }
    return _cameraAnimatorNumber;
}

// Read again at each use, so a filter changed on the scene object applies from the next update.
const SkeletonFilter* Animation::filter() const {
    return _pSceneObject != nullptr ? _pSceneObject->_pSkeletonFilter : nullptr;
}

void Animation::start(PLAY_MODE mode, float frame) {
    if (mode != kKEEP) _playMode = mode;
    _state = kPLAY;
    // A frame of 0 means the start frame, so with a start frame of 5, passing 0 begins at 5.
    _currentFrame = frame != 0.0f ? frame : _startFrame;
    // Elapsed time counts from here; an old stamp would make the first timed step jump.
    _frameTime = _sSystem::getFrameTime();
    // Applies frame 0, whatever frame was asked for; the chosen frame is applied by the next
    // update.
    setDefaultData();
    if (_pSceneObject != nullptr) _pSceneObject->addPlayingAnimation(this);
}

// Rewinds to frame 0, while suspend keeps the current frame. restart ignores a stopped animation,
// which has to go through start.
void Animation::stop() {
    _currentFrame = 0.0f;
    _state = kSTOP;
    if (_pSceneObject != nullptr) _pSceneObject->removePlayingAnimation(this, 0);
}

void Animation::suspend() {
    _state = kSUSPEND;
    if (_pSceneObject != nullptr) _pSceneObject->removePlayingAnimation(this, 0);
}

void Animation::restart() {
    if (_state != kSUSPEND) return;
    _state = kPLAY;
    // Renewing the stamp keeps the suspended time out of the next step.
    _frameTime = _sSystem::getFrameTime();
    if (_pSceneObject != nullptr) _pSceneObject->addPlayingAnimation(this);
}

// Updates animators without animation data too, which update skips, so that they are also given
// frame 0.
void Animation::setDefaultData() {
    for (uint8_t i = 0; i < _cameraAnimatorNumber; ++i) _pCameraAnimatorArray[i]->update(0.0f);
    const SkeletonFilter* f = filter();
    for (uint16_t i = 0; i < _transformAnimatorNumber; ++i) _pTransformAnimatorArray[i]->update(0.0f, _bMirror, f);
}

void Animation::update(float frame) {
    if (_state != kPLAY) return;
    _currentFrame = frame;
    for (uint8_t i = 0; i < _cameraAnimatorNumber; ++i)
        if (_pCameraAnimatorArray[i]->hasAnim()) _pCameraAnimatorArray[i]->update(frame);
    const SkeletonFilter* f = filter();
    for (uint16_t i = 0; i < _transformAnimatorNumber; ++i)
        if (_pTransformAnimatorArray[i]->hasAnim()) _pTransformAnimatorArray[i]->update(frame, _bMirror, f);
    updateCustomParameterSet();
}

// Applies the frame before advancing it, so the first update after start shows the starting frame
// itself. updateState then judges the advanced frame.
void Animation::update() {
    update(_currentFrame);
    updateFrame();
    updateState();
}

void Animation::updateFrame() {
    if (_state != kPLAY && _state != kBLEND) return;
    const uint32_t now = _sSystem::getFrameTime();
    float step = _speed;
    // Mode 0, or blending, steps by _speed per call. Otherwise the step follows the clock in
    // milliseconds: 50 ms at 60 frames per second and speed 1 gives 3 frames.
    if (Environment::_updateMode != 0 && _state != kBLEND) {
        // Unsigned subtraction stays right when the clock wraps past its maximum.
        const uint32_t elapsed = now - _frameTime;
        step = static_cast<float>(elapsed) / 1000.0f * static_cast<float>(Environment::_framePerSecond) * _speed;
    }
    _frameTime = now;
    _currentFrame += step;
    setCurrentFrame(_currentFrame);
}

void Animation::setCurrentFrame(float frame) {
    const bool includeEnd = _pSceneObject != nullptr && _pSceneObject->_bIncludeEndFrame;
    // Without the end frame, a range from 0 to 30 turns over at 29.
    const float e = includeEnd ? _endFrame : _endFrame - 1.0f;
    if (frame >= e) {
        if (_playMode == kLOOP) {
            // Carries the overshoot into the next round: with start 0 and e = 29, frame 29.5
            // becomes 0.5.
            _currentFrame = frame - e + _startFrame;
            _bLooped = true;
        } else {
            // Uses the end frame, not e. With the constructor's range that is above _frameNumber -
            // 1, so updateState sees a kONCE animation as finished.
            _currentFrame = _endFrame;
        }
    } else if (frame < _startFrame) {
        if (_playMode == kLOOP) {
            // The same carry for backward play: with e = 29 and start 0, frame -0.5 becomes 28.5.
            _currentFrame = e + (frame - _startFrame);
            _bLooped = true;
        } else {
            _currentFrame = _startFrame;
        }
    } else {
        _currentFrame = frame;
        // The loop mark lasts until the next call with a frame inside the range.
        _bLooped = false;
    }
}

void Animation::updateState() {
    if (_playMode == kONCE &&
        (_currentFrame > static_cast<float>(_frameNumber) - 1.0f || _currentFrame < 0.0f)) {
        _currentFrame = 0.0f;
        _state = kSTOP;
        if (_pSceneObject != nullptr) _pSceneObject->removePlayingAnimation(this, 0);
    }
    // Blending lasts for one update and ends suspended, so restart can resume it. An animation
    // that kONCE has just stopped does not reach this branch.
    if (_state == kBLEND) {
        _state = kSUSPEND;
        if (_pSceneObject != nullptr) _pSceneObject->removePlayingAnimation(this, 0);
    }
}

void Animation::updateCustomParameterSet() {
    // Hands the sets the frame as it is when applied, since update calls this before advancing.
    for (auto& [name, set] : *_pCustomParameterSetMap) set->_currentFrame = _currentFrame;
}

TransformAnimator* Animation::getAnimator(const char* name, unsigned long n) {
    // Stays null unless the table's lookup stores an animator.
    TransformAnimator* animator = nullptr;
    if (name != nullptr) _pName2AnimatorTable->get(name, n, &animator);
    return animator;
}

TransformAnimator* Animation::getAnimator(_sNode* node) const {
    const auto at = _pNode2AnimatorMap->find(node);
    return at != _pNode2AnimatorMap->end() ? at->second : nullptr;
}

CustomParameterSet* Animation::getCustomParameterSet(const char* name) const {
    if (name == nullptr) return nullptr;
    const auto at = _pCustomParameterSetMap->find(name);
    return at != _pCustomParameterSetMap->end() ? at->second : nullptr;
}

}  // namespace vrl
