/*
 * Owns the node trees and animations of one object and turns animation frames into node matrices.
 * An update applies the playing animations first, then the blend rows, which overwrite the nodes
 * they reach, and finally lets the trees compute their world matrices. Blend entries are collected
 * between updates and cleared by the next one, so a lasting blend must be entered again for every
 * update. Ids start at 1 and stand for slot id - 1, which leaves 0 free to mean none.
 */
#include "anim/SceneObject.h"

namespace vrl {

using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;

SceneObject::SceneObject(_sSceneManager* manager, _sSerial::_sSceneDatabase* db, bool blendPerBone,
                         uint32_t skeletonIndex, uint32_t animationNumber, uint16_t blendRowNumber,
                         uint16_t blendColumnNumber)
    : _pSceneManager(manager),
      _animationNumber(animationNumber),
      _pName2IdMap(std::make_unique<std::map<std::string, uint32_t>>()),
      _pId2AnimationMap(std::make_unique<std::map<uint32_t, Animation*>>()),
      _blendRowNumber(blendRowNumber),
      _blendColumnNumber(blendColumnNumber),
      _bBlendPerBone(blendPerBone),
      _pPlayingMap(std::make_unique<std::map<uint32_t, Animation*>>()) {
    // Without a database no tree is made, but the animation slots and blend tables still are.
    if (db != nullptr) {
        const int32_t skeletons = db->getSkeletonNumber();
        _treeNumber = skeletonIndex == kALL_SKELETON ? static_cast<uint32_t>(skeletons > 0 ? skeletons : 0) : 1;
        _ppTree = new _sTree*[_treeNumber];
        for (uint32_t i = 0; i < _treeNumber; ++i) {
            _ppTree[i] = new _sTree();
            const uint32_t index = skeletonIndex == kALL_SKELETON ? i : skeletonIndex;
            // A skeleton the database does not have gives an empty tree.
            _sSerial::_sSkeleton* skeleton =
                index <= INT32_MAX ? db->getSkeleton(static_cast<int32_t>(index)) : nullptr;
            _ppTree[i]->initialize(manager, db, skeleton);
        }
    }
    // The parentheses set the slots to null, which addResource takes as free.
    _ppAnimation = new Animation*[_animationNumber]();

    if (_bBlendPerBone) {
        uint32_t nodes = 0;
        for (uint32_t i = 0; i < _treeNumber; ++i) nodes += _ppTree[i]->ulNodeNumber;
        // Rates cover the nodes of all trees in one run, tree after tree.
        _blendRateNumber = static_cast<uint16_t>(nodes);
    }
    // Every entry reads its first rate, even with no node to rate.
    const size_t rates = _blendRateNumber > 0 ? _blendRateNumber : 1;
    const size_t entries = static_cast<size_t>(_blendRowNumber) * _blendColumnNumber;
    blendEntries.resize(entries);
    blendRates.assign(entries * rates, 0.0f);
    // Entries point into blendRates, so that vector must keep its size from here on, or the
    // pointers would dangle. With 2 rows, 3 columns and 40 nodes there are 240 rates, and row 1,
    // column 2 is entry 5, whose rates start at 200.
    for (size_t i = 0; i < entries; ++i) blendEntries[i]._pRate = blendRates.data() + i * rates;
    blendRows.resize(_blendRowNumber);
    // Row pointers into the flat entry array let the other methods write
    // _ppBlendInfo[row][column].
    for (size_t r = 0; r < _blendRowNumber; ++r) blendRows[r] = blendEntries.data() + r * _blendColumnNumber;
    blendCounts.assign(_blendRowNumber, 0);
    _ppBlendInfo = blendRows.data();
    _pBlendInfoNumber = blendCounts.data();
}

SceneObject::~SceneObject() { destroy(); }

void SceneObject::destroy() {
    // An explicit call followed by the destructor must not delete anything twice.
    if (destroyed) return;
    destroyed = true;
    _pPlayingMap->clear();
    blendCounts.clear();
    _pBlendInfoNumber = nullptr;
    blendRows.clear();
    blendEntries.clear();
    blendRates.clear();
    _ppBlendInfo = nullptr;
    _blendSettingRow = -1;
    _pName2IdMap->clear();
    _pId2AnimationMap->clear();
    for (uint32_t i = 0; i < _treeNumber; ++i) delete _ppTree[i];
    delete[] _ppTree;
    _ppTree = nullptr;
    _treeNumber = 0;
    for (uint32_t i = 0; i < _animationNumber; ++i) delete _ppAnimation[i];
    delete[] _ppAnimation;
    _ppAnimation = nullptr;
    _animationNumber = 0;
    // With the counts at zero, later calls find no row, tree or slot and do not touch the released
    // arrays.
    _blendRowNumber = 0;
    _blendColumnNumber = 0;
}

// Puts a new animation into a slot and returns its id, or 0 when there is no database, no free
// slot, or the wanted id is taken or out of range. Id 0 asks for the lowest free slot: with ids 1
// and 3 in use the result is 2.
uint32_t SceneObject::addResource(AnimDatabase* database, uint32_t id, bool bindByName, bool swapLR) {
    if (database == nullptr) return 0;
    if (id == 0) {
        for (uint32_t slot = 0; slot < _animationNumber && id == 0; ++slot)
            if (_ppAnimation[slot] == nullptr) id = slot + 1;
        if (id == 0) return 0;
    }
    // Ids are 16-bit in the animation.
    if (id > _animationNumber || id > UINT16_MAX || _ppAnimation[id - 1] != nullptr) return 0;
    auto* animation = new Animation(this, database, static_cast<uint16_t>(id), bindByName, swapLR);
    _ppAnimation[id - 1] = animation;
    // emplace keeps an existing entry, so a name shared by several animations leads to the first
    // one added.
    _pName2IdMap->emplace(database->getAnimationName(), id);
    (*_pId2AnimationMap)[id] = animation;
    return id;
}

Animation* SceneObject::getAnimation(uint32_t id) const {
    return id >= 1 && id <= _animationNumber ? _ppAnimation[id - 1] : nullptr;
}

void SceneObject::destroyAnimation(uint32_t id) {
    Animation* animation = getAnimation(id);
    if (animation == nullptr) return;
    // The name stays with an earlier animation of the same name.
    const auto name = _pName2IdMap->find(animation->_pAnimDatabase->getAnimationName());
    if (name != _pName2IdMap->end() && name->second == id) _pName2IdMap->erase(name);
    _pId2AnimationMap->erase(id);
    // The maps hold plain pointers, so the entries go before the delete; otherwise the next update
    // would call a deleted animation.
    _pPlayingMap->erase(id);
    // Blend entries entered this frame must not outlive it.
    for (uint16_t r = 0; r < _blendRowNumber; ++r)
        for (uint16_t j = 0; j < _pBlendInfoNumber[r]; ++j)
            if (_ppBlendInfo[r][j]._pAnimation == animation) _ppBlendInfo[r][j]._pAnimation = nullptr;
    delete animation;
    // A null slot makes the id available to addResource again.
    _ppAnimation[id - 1] = nullptr;
}

void SceneObject::destroyAnimation(const char* name) {
    if (name == nullptr) return;
    const auto at = _pName2IdMap->find(name);
    // The id is passed by value, so it survives the removal of the name entry it came from.
    if (at != _pName2IdMap->end()) destroyAnimation(at->second);
}

void SceneObject::destroyAllAnimation() {
    // Going through destroyAnimation also takes the animations out of the playing list and the
    // blend rows.
    for (uint32_t id = 1; id <= _animationNumber; ++id) destroyAnimation(id);
    _pName2IdMap->clear();
    _pId2AnimationMap->clear();
}

uint32_t SceneObject::name2id(const char* name) const {
    if (name == nullptr) return 0;
    const auto at = _pName2IdMap->find(name);
    return at != _pName2IdMap->end() ? at->second : 0;
}

void SceneObject::startAnimation(Animation::PLAY_MODE mode, float frame) {
    // The loop runs over the id map, so it is not disturbed if an animation enters or leaves the
    // playing list meanwhile.
    for (auto& [id, animation] : *_pId2AnimationMap) animation->start(mode, frame);
}

void SceneObject::stopAnimation() {
    for (auto& [id, animation] : *_pId2AnimationMap) animation->stop();
}

void SceneObject::suspendAnimation() {
    for (auto& [id, animation] : *_pId2AnimationMap) animation->suspend();
}

void SceneObject::restartAnimation() {
    for (auto& [id, animation] : *_pId2AnimationMap) animation->restart();
}

void SceneObject::setAnimationSpeed(float speed) {
    for (auto& [id, animation] : *_pId2AnimationMap) animation->_speed = speed;
}

void SceneObject::update() {
    // World matrices are computed from the local ones, so the local ones must be complete first.
    updateLocalMatrix();
    toWorldMatrix();
}

void SceneObject::update(float frame) {
    updateLocalMatrix(frame);
    toWorldMatrix();
}

void SceneObject::updateLocalMatrix() {
    // An animation may leave the list during its own update.
    for (auto at = _pPlayingMap->begin(); at != _pPlayingMap->end();) {
        // The iterator moves on before the call. Erasing from a map invalidates only the erased
        // element's iterator, so the animation may remove itself.
        Animation* animation = (at++)->second;
        animation->update();
    }
    // Blending comes after the playing animations, so a node reached by both ends up with the
    // blended pose.
    updateBlending();
    for (uint16_t r = 0; r < _blendRowNumber; ++r)
        for (uint16_t j = 0; j < _pBlendInfoNumber[r]; ++j)
            if (Animation* a = _ppBlendInfo[r][j]._pAnimation) a->updateFrame();
    // Cleared last, because the loop above still needs the entries to step their animations.
    clearBlendInfo();
}

void SceneObject::applyAt(float frame) {
    for (auto& [id, animation] : *_pPlayingMap) animation->update(frame);
}

// Shows the playing animations at the given frame and the blend entries at their own frames, and
// steps none of them.
void SceneObject::updateLocalMatrix(float frame) {
    applyAt(frame);
    updateBlending();
    clearBlendInfo();
}

// Applies each playing animation at its own frame without stepping it. updateAnimationState does
// the stepping, so the two split the work of updateLocalMatrix.
void SceneObject::updateLocalMatrixOnly() {
    for (auto& [id, animation] : *_pPlayingMap) animation->update(animation->_currentFrame);
    updateBlending();
    clearBlendInfo();
}

void SceneObject::updateLocalMatrixOnly(float frame) { updateLocalMatrix(frame); }

void SceneObject::updateAnimationState() {
    // Stepping may take an animation out of the playing list, never out of
    // the id map.
    for (auto& [id, animation] : *_pId2AnimationMap) {
        // updateFrame acts only on playing or blended animations, so stopped and suspended ones
        // keep their frame. Blended ones are still stepped after their entries were cleared,
        // because their state remains kBLEND.
        animation->updateFrame();
        animation->updateState();
    }
}

void SceneObject::toWorldMatrix() {
    for (uint32_t i = 0; i < _treeNumber; ++i) _ppTree[i]->update();
}

void SceneObject::addScene() {
    for (uint32_t i = 0; i < _treeNumber; ++i) _ppTree[i]->addScene(static_cast<_sSceneManager*>(nullptr));
}

// Adds an entry with one rate for all bones, and does nothing when the row is full. Order matters:
// the first entry of a row is the base pose, whose rate is never read, and later ones are mixed
// into it in turn.
void SceneObject::addAnimBlend(Animation* animation, float rate, float frame, uint16_t row) {
    if (animation == nullptr || row >= _blendRowNumber || _pBlendInfoNumber[row] >= _blendColumnNumber) return;
    BlendInfo& entry = _ppBlendInfo[row][_pBlendInfoNumber[row]];
    entry._pAnimation = animation;
    entry._frame = frame;
    const uint32_t rates = _blendRateNumber > 0 ? _blendRateNumber : 1;
    for (uint32_t i = 0; i < rates; ++i) entry._pRate[i] = rate;
    animation->_state = Animation::kBLEND;
    ++_pBlendInfoNumber[row];
}

void SceneObject::addAnimBlend(Animation* animation, float rate) {
    if (animation != nullptr) addAnimBlend(animation, rate, animation->_currentFrame, 0);
}

// Opens the next unused entry of a row for the rate setters. It is not counted, and so not
// blended, until endAnimBlendSettingPerBone.
void SceneObject::startAnimBlendSettingPerBone(Animation* animation, float frame, uint16_t row) {
    // Reset before the checks, so that after a refused start the setters do nothing instead of
    // changing an earlier entry.
    _blendSettingRow = -1;
    if (animation == nullptr || row >= _blendRowNumber || _pBlendInfoNumber[row] >= _blendColumnNumber) return;
    BlendInfo& entry = _ppBlendInfo[row][_pBlendInfoNumber[row]];
    entry._pAnimation = animation;
    entry._frame = frame;
    _blendSettingRow = row;
}

// The open entry is the one just past the row's counted entries; null means that no setting is
// under way.
SceneObject::BlendInfo* SceneObject::settingEntry() const {
    if (_blendSettingRow < 0 || _blendSettingRow >= _blendRowNumber) return nullptr;
    // A row filled up meanwhile has no entry left to set.
    const uint16_t used = _pBlendInfoNumber[_blendSettingRow];
    return used < _blendColumnNumber ? &_ppBlendInfo[_blendSettingRow][used] : nullptr;
}

// Gives the position of a tree's first node in the run of rates. With trees of 20 and 15 nodes,
// tree 1 starts at 20 and its bone 3 has rate 23.
bool SceneObject::boneOffset(uint32_t tree, uint32_t* offset) const {
    if (tree >= _treeNumber) return false;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < tree; ++i) sum += _ppTree[i]->ulNodeNumber;
    *offset = sum;
    return true;
}

void SceneObject::setBlendRateAllBone(float rate, uint32_t tree) {
    BlendInfo* entry = settingEntry();
    uint32_t offset = 0;
    if (entry == nullptr || !boneOffset(tree, &offset)) return;
    // An entry keeps one offset, that of the tree set last; updateBlending adds the node's id to
    // it to find the rate.
    entry->_boneOffset = offset;
    const uint32_t nodes = _ppTree[tree]->ulNodeNumber;
    // The 64-bit sum cannot wrap, and the second test keeps the writes inside this entry's rates.
    for (uint64_t at = offset; at < static_cast<uint64_t>(offset) + nodes && at < _blendRateNumber; ++at)
        entry->_pRate[at] = rate;
}

void SceneObject::setBlendRatePerBone(uint32_t bone, float rate, uint32_t tree) {
    BlendInfo* entry = settingEntry();
    uint32_t offset = 0;
    if (entry == nullptr || !boneOffset(tree, &offset)) return;
    entry->_boneOffset = offset;
    const uint64_t at = static_cast<uint64_t>(offset) + bone;
    if (at < _blendRateNumber) entry->_pRate[at] = rate;
}

void SceneObject::endAnimBlendSettingPerBone() {
    BlendInfo* entry = settingEntry();
    if (entry == nullptr) return;
    if (entry->_pAnimation != nullptr) entry->_pAnimation->_state = Animation::kBLEND;
    // Counting the entry is what makes it visible to updateBlending and clearBlendInfo.
    ++_pBlendInfoNumber[_blendSettingRow];
    _blendSettingRow = -1;
}

void SceneObject::clearBlendInfo() {
    const uint32_t rates = _blendRateNumber > 0 ? _blendRateNumber : 1;
    for (uint16_t r = 0; r < _blendRowNumber; ++r) {
        // Only counted entries are reset; the animations' own state is left alone.
        for (uint16_t j = 0; j < _pBlendInfoNumber[r]; ++j) {
            BlendInfo& entry = _ppBlendInfo[r][j];
            entry._pAnimation = nullptr;
            entry._frame = 0.0f;
            for (uint32_t i = 0; i < rates; ++i) entry._pRate[i] = 0.0f;
        }
        _pBlendInfoNumber[r] = 0;
    }
}

// Mixes each row into one pose per node and writes it. Rows run in order, so where two of them
// reach the same node the later one wins.
void SceneObject::updateBlending() {
    const SkeletonFilter* filter = _pSkeletonFilter;
    for (uint16_t r = 0; r < _blendRowNumber; ++r) {
        const uint16_t count = _pBlendInfoNumber[r];
        const BlendInfo* row = _ppBlendInfo[r];
        // Without a base there is no pose to start from, so the whole row is skipped, further
        // entries included.
        if (count == 0 || row[0]._pAnimation == nullptr) continue;
        const Animation& base = *row[0]._pAnimation;
        const float frame = row[0]._frame;
        // The base decides which nodes are written; a node bound only by a later entry is left as
        // it was.
        for (uint16_t i = 0; i < base._transformAnimatorNumber; ++i) {
            TransformAnimator* t = base._pTransformAnimatorArray[i];
            _sSceneNode* node = t->_pSceneNode;
            _sVector3d translation, scale;
            _sQuaternion rotation;
            t->calcTranslation(translation, frame, base._bMirror, filter);
            t->calcQuaternion(rotation, frame, base._bMirror);
            t->_pSceneNodeProperty->calcScale(scale, frame);
            // Entries mix one after another, so a later one also weakens those before it. Base 0,
            // then 10 and 20 at rate 0.5 each, gives 5 and then 12.5, which is shares of 0.25,
            // 0.25 and 0.5.
            for (uint16_t j = 1; j < count; ++j) {
                const BlendInfo& entry = row[j];
                if (entry._pAnimation == nullptr) continue;
                const TransformAnimator* other = entry._pAnimation->getAnimator(node);
                // An animation that does not bind this node leaves the running pose unchanged.
                if (other == nullptr) continue;
                float rate = entry._pRate[0];
                if (_bBlendPerBone) {
                    const uint64_t at = static_cast<uint64_t>(entry._boneOffset) + node->ulNodeID;
                    // A bone past the rates is left out of this entry.
                    if (at >= _blendRateNumber) continue;
                    rate = entry._pRate[at];
                }
                const bool mirror = entry._pAnimation->_bMirror;
                other->calcTranslation(translation, entry._frame, rate, mirror, filter);
                other->calcQuaternion(rotation, entry._frame, rate, mirror);
                other->calcScale(scale, entry._frame, rate);
            }
            // The matrix is set once, after all entries, since calcQuaternion may read the node's
            // previous rotation from it as its reference.
            t->update(translation, rotation, scale, base._bMirror);
        }
    }
}

void SceneObject::addPlayingAnimation(Animation* animation) {
    if (animation == nullptr) return;
    // emplace would keep an old entry, so the id is erased first. An animation is therefore listed
    // once however often it is added.
    _pPlayingMap->erase(animation->_id);
    _pPlayingMap->emplace(animation->_id, animation);
}

void SceneObject::removePlayingAnimation(Animation* animation, uint32_t id) {
    // A non-zero id is used as it is and the pointer is then ignored, so it may be null.
    if (id == 0) {
        if (animation == nullptr) return;
        id = animation->_id;
    }
    _pPlayingMap->erase(id);
}

}  // namespace vrl
