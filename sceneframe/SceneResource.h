// KScene::SceneResource and KScene::SceneResourceManager: the renderer's
// shared, reference-counted resources (materials by render state, compiled
// shader variants by key). A manager holds each resource under its key and
// deletes what it still holds when it goes.
#pragma once

#include <cstddef>
#include <map>

namespace KScene {

template <class Key>
class SceneResourceManager;

template <class Key>
class SceneResource {
public:
    SceneResource(Key key, SceneResourceManager<Key>* manager) : key_(key), refCount_(1), manager_(manager) {}
    virtual ~SceneResource() = default;
    SceneResource(const SceneResource&) = delete;
    SceneResource& operator=(const SceneResource&) = delete;

    Key getKey() const { return key_; }
    int getRefCount() const { return refCount_; }
    void addRef() { ++refCount_; }
    // The count after the release.
    int release() { return --refCount_; }
    SceneResourceManager<Key>* getManager() const { return manager_; }

private:
    Key key_;
    int refCount_;
    SceneResourceManager<Key>* manager_;
};

template <class Key>
class SceneResourceManager {
public:
    SceneResourceManager() = default;
    virtual ~SceneResourceManager() {
        for (auto& entry : map_) delete entry.second;
        map_.clear();
    }
    SceneResourceManager(const SceneResourceManager&) = delete;
    SceneResourceManager& operator=(const SceneResourceManager&) = delete;

    SceneResource<Key>* find(Key key) const {
        auto it = map_.find(key);
        return it != map_.end() ? it->second : nullptr;
    }
    // A key held already keeps its resource.
    void insert(Key key, SceneResource<Key>* resource) { map_.emplace(key, resource); }
    // Lowers the count of the key's resource; at zero it leaves the map and
    // is deleted. True when it was deleted.
    bool release(Key key) {
        auto it = map_.find(key);
        if (it == map_.end() || it->second->release() > 0) return false;
        SceneResource<Key>* resource = it->second;
        map_.erase(it);
        delete resource;
        return true;
    }
    size_t size() const { return map_.size(); }

private:
    std::map<Key, SceneResource<Key>*> map_;
};

}  // namespace KScene
