// CAudience2DLoad: the stage's crowd, loaded one step a frame: the texture
// animation and common texture databases, the stand of the stage's crowd
// set and its block models, each block with its appendix file of billboard
// groups. What it loads it hands to the root's CAudience2DManager and
// releases in finish(). A model that keeps loading unusable is given up
// after a few tries and the crowd goes on without it. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct CAudience2DAppendix;

namespace KScene {
class LoadItem;
class SceneDatabase;
class SceneObj;
}  // namespace KScene

// Loads the appendix file of one block. The load item is one for the whole
// class: the crowd loader runs its blocks one after another.
class CAudience2DAppendixDataLoad {
public:
    CAudience2DAppendixDataLoad() { init(); }
    virtual ~CAudience2DAppendixDataLoad() = default;
    CAudience2DAppendixDataLoad(const CAudience2DAppendixDataLoad&) = delete;
    CAudience2DAppendixDataLoad& operator=(const CAudience2DAppendixDataLoad&) = delete;

    // Zeroes the members; an item still loading is released first.
    void init();
    void setReferenceIndex(unsigned long set, unsigned long block) {
        audienceSet = static_cast<int32_t>(set);
        this->block = static_cast<int32_t>(block);
    }
    unsigned long getReferenceIndex() const;
    // 1 once the file is read (or known missing), else 0.
    int exec();
    // Releases the loaded text.
    void finish();

    // The text read so far; null before it is read or for a missing file.
    static const char* text(size_t& size);

    int32_t step = 0;
    int32_t audienceSet = 0;
    int32_t block = 0;

    static KScene::LoadItem* load_item_;
};

class CAudience2DLoad {
public:
    static constexpr int kBLOCKS = 6;
    static constexpr int kSETS = 8;
    static constexpr int kENTRIES = 35;
    // Unusable loads of one model before it counts as absent.
    static constexpr int kRETRIES = 3;

    CAudience2DLoad();
    virtual ~CAudience2DLoad();
    CAudience2DLoad(const CAudience2DLoad&) = delete;
    CAudience2DLoad& operator=(const CAudience2DLoad&) = delete;

    void init();
    // 1 once everything is there, else 0.
    int exec();
    void finish();
    void SetAppendixData(int block);

    static unsigned long getReferenceIndex(unsigned long set, unsigned long block);
    // The crowd set of a stage (set 0 for any stage not listed).
    static int32_t setOfStage(long stage);
    static int32_t blocksOfSet(int32_t set);
    // "./resource/model/audience2D/<name><suffix>"; empty past the list.
    static const char* setName(int32_t set);
    static const char* blockName(unsigned long entry);

    // Reads appendix text: records into out (at most max); the count read.
    // The count is capped by max and by the whole records the text holds; a
    // field that is not 8 hexadecimal digits ends the records.
    static uint32_t parseAppendix(const char* text, size_t size, CAudience2DAppendix* out, uint32_t max);

    int32_t getStep() const { return step; }

    KScene::SceneDatabase* animDatabase;
    KScene::SceneDatabase* textureDatabase;
    KScene::SceneDatabase* standDatabase;
    KScene::SceneObj** standObjects;
    KScene::SceneDatabase* blockDatabases[kBLOCKS];
    KScene::SceneObj** blockObjectArrays[kBLOCKS];
    int32_t step;
    int32_t currentBlock;
    int32_t blockCount;
    int32_t audienceSet;
    CAudience2DAppendixDataLoad* appendixLoaders[kBLOCKS];

private:
    enum Wait { WAITING, READY, ABSENT };
    // One poll of a database load: a usable one is READY; an unusable one is
    // loaded again (the step goes back to restartStep) until it has failed
    // kRETRIES times, then destroyed and ABSENT.
    Wait waitFor(KScene::SceneDatabase*& db, const char* path, int32_t restartStep);
    // One object per skeleton, in the court's pass, lit by the crowd's set.
    static KScene::SceneObj** makeObjects(KScene::SceneDatabase* db, int32_t& count);
    static void destroyObjects(KScene::SceneObj**& objects, int32_t& count);
    bool holdsAnything() const;

    int32_t standObjectCount = 0;
    int32_t blockObjectCounts[kBLOCKS] = {};
    int32_t retries = 0;
};
