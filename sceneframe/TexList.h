// KScene::TexList: a replacement texture list for a model's materials. Its
// textures are sorted into the main shader's four texture stages and, in a
// stage, by name; a material draws the entry the list's time picks (a
// flip-book), which at time 0 is the first texture of each stage. A list only
// names textures its database owns: it must go before the database.
#pragma once

#include "runtime/thread/CriticalSection.h"
#include "sceneframe/Deferred.h"

namespace _sSerial {
class _sTexture;
}

namespace KScene {

class SceneDatabase;
class TexList;

// The texture-list manager queues under the list's own lock.
template <>
struct DeferredLock<TexList> {
    static void enter();
    static void leave();
};

class TexList : public Deferred<TexList> {
public:
    static constexpr int kStageNumber = 4;

    TexList(_sSerial::_sTexture** textures, int count);
    // Every texture of the database, which must be initialised.
    explicit TexList(SceneDatabase* db);
    explicit TexList(_sSerial::_sTexture* texture);
    ~TexList();
    TexList(const TexList&) = delete;
    TexList& operator=(const TexList&) = delete;

    // time = t - floor(t), kept in [0, 1).
    void setTime(float t);
    // time += speed, wrapped the same way.
    void exec();
    float getTime() const { return time_; }
    void setSpeed(float speed) { speed_ = speed; }
    float getSpeed() const { return speed_; }
    void setEnable(bool enable) { enabled_ = enable; }
    bool isEnable() const { return enabled_; }

    int getTextureNumber(int stage) const;
    // The stage's texture at the list's time; null for a stage without one.
    _sSerial::_sTexture* getTexture(int stage) const;
    // The stage's entry n; null outside the stage.
    _sSerial::_sTexture* getTexture(int stage, int n) const;

    static quorin::CriticalSection cs_;

private:
    void init(_sSerial::_sTexture* const* textures, int count);

    float time_ = 0.0f;
    _sSerial::_sTexture** table_[kStageNumber] = {};
    int count_[kStageNumber] = {};
    bool enabled_ = true;
    float speed_ = 0.0f;
    // The one allocation the stage tables are parts of.
    _sSerial::_sTexture** storage_ = nullptr;
};

}  // namespace KScene
