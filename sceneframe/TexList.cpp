/*
 * Groups textures by shader stage and picks one per stage from a looping time. Every constructor
 * ends in init(), which filters and sorts the textures into one array, with each stage's table
 * pointing at its own run. exec() then advances the time by speed_, and getTexture(stage) turns it
 * into an index, so a stage with several textures plays them in name order.
 */
#include "sceneframe/TexList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sceneframe/SceneDatabase.h"
#include "sceneframe/ShaderMain.h"
#include "src/serial/Texture.h"

namespace KScene {

// One lock serves all lists; the methods below do not enter it themselves.
quorin::CriticalSection TexList::cs_;

void DeferredLock<TexList>::enter() { TexList::cs_.enter(); }
void DeferredLock<TexList>::leave() { TexList::cs_.leave(); }

namespace {

// The fraction in [0, 1); a value that has none (infinite, not a number)
// and the rounding of a hair below a whole number give 0.
float wrap(float t) {
    if (!std::isfinite(t)) return 0.0f;
    // Flooring also brings negative times into range: -0.25 gives 0.75.
    float f = t - std::floor(t);
    return f >= 0.0f && f < 1.0f ? f : 0.0f;
}

const char* nameOf(const _sSerial::_sTexture* texture) { return texture->name.getText(); }

}  // namespace

TexList::TexList(_sSerial::_sTexture** textures, int count) { init(textures, count); }

TexList::TexList(SceneDatabase* db) {
    std::vector<_sSerial::_sTexture*> all;
    int n = db != nullptr ? db->getTextureNumber() : 0;
    for (int i = 0; i < n; ++i) all.push_back(db->getTexture(i));
    init(all.data(), static_cast<int>(all.size()));
}

TexList::TexList(_sSerial::_sTexture* texture) { init(&texture, texture != nullptr ? 1 : 0); }

// Only the pointer array is freed; the textures belong to others.
TexList::~TexList() { delete[] storage_; }

void TexList::init(_sSerial::_sTexture* const* textures, int count) {
    for (int s = 0; s < kStageNumber; ++s) {
        table_[s] = nullptr;
        count_[s] = 0;
    }
    delete[] storage_;
    storage_ = nullptr;
    // Textures of no stage, and missing ones, stay out of the list.
    std::vector<std::pair<int, _sSerial::_sTexture*>> staged;
    for (int i = 0; textures != nullptr && i < count; ++i) {
        _sSerial::_sTexture* t = textures[i];
        if (t == nullptr) continue;
        int stage = ShaderMain::type2stage(t->textureType);
        if (stage < 0) continue;
        staged.emplace_back(stage, t);
        ++count_[stage];
    }
    // Name order fixes the playing order within a stage, and the stable sort keeps textures of
    // equal name in the order they were given.
    std::stable_sort(staged.begin(), staged.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return std::strcmp(nameOf(a.second), nameOf(b.second)) < 0;
    });
    if (staged.empty()) return;
    storage_ = new _sSerial::_sTexture*[staged.size()];
    int at = 0;
    // With counts 2, 0, 3 the first stage starts at 0, the second keeps a null table and the third
    // starts at 2. This matches the array because staged is already sorted by stage.
    for (int s = 0; s < kStageNumber; ++s) {
        if (count_[s] == 0) continue;
        table_[s] = storage_ + at;
        at += count_[s];
    }
    for (size_t i = 0; i < staged.size(); ++i) storage_[i] = staged[i].second;
}

void TexList::setTime(float t) { time_ = wrap(t); }

// Wrapping makes the sequence loop: 0.9 plus a speed of 0.2 goes on at about 0.1, and a negative
// speed plays backwards.
void TexList::exec() { time_ = wrap(time_ + speed_); }

int TexList::getTextureNumber(int stage) const { return stage >= 0 && stage < kStageNumber ? count_[stage] : 0; }

_sSerial::_sTexture* TexList::getTexture(int stage, int n) const {
    if (stage < 0 || stage >= kStageNumber || n < 0 || n >= count_[stage]) return nullptr;
    return table_[stage][n];
}

_sSerial::_sTexture* TexList::getTexture(int stage) const {
    int count = getTextureNumber(stage);
    if (count == 0) return nullptr;
    // count x time may round up to count for a time just under 1.
    int n = static_cast<int>(static_cast<float>(count) * time_);
    return getTexture(stage, std::clamp(n, 0, count - 1));
}

}  // namespace KScene
