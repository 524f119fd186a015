// courtOfficialLoad: the officials' two motion sets, read once at start-up,
// and the stage's umpire, ball-person, press, press-ending and trophy models,
// read before every match; each step runs once a frame until it reports
// done. The motion loaders bind their sets into the officials' manager.
// Game thread only.
#pragma once

#include <cstdint>

#include "game/model/ModelLoad.h"
#include "game/player/MotionLoad.h"

namespace KScene {
class SceneDatabase;
}

class umpire_motion_load : public motionLoadCommon {
public:
    ~umpire_motion_load() override { finish(); }
    // The manager's umpireAnims.
    void attach() override;
};

class bp_motion_load : public motionLoadCommon {
public:
    ~bp_motion_load() override { finish(); }
    // The manager's ballPersonAnims.
    void attach() override;
};

class courtOfficialLoad {
public:
    courtOfficialLoad() = default;
    ~courtOfficialLoad();
    courtOfficialLoad(const courtOfficialLoad&) = delete;
    courtOfficialLoad& operator=(const courtOfficialLoad&) = delete;

    void initLoadMotion() {
        step = 0;
        loading = false;
    }
    // True once both motion sets are made.
    bool execLoadMotion();
    void finishLoadMotion() {}
    void init() {
        step = 0;
        loading = false;
    }
    // True once the match's models are there.
    bool exec();
    void finish();
    // 0 the umpires' model, 1 the ball persons'; null for anything else or
    // a model not (or not usably) loaded.
    KScene::SceneDatabase* getSceneDatabase(long which) const;
    // The stage's press model, or the ending press model; null when not
    // (or not usably) loaded.
    KScene::SceneDatabase* getPressDatabase(bool ending) const;
    // The ending's trophy model; null when this match loads none or it is
    // not (or not usably) loaded.
    KScene::SceneDatabase* getTrophyDatabase() const;

    long getStep() const { return step; }
    // Which optional models this match loads: the press-ending entry (-1
    // none) and the trophy entry (-1 none), from the play mode, game kind
    // and round.
    static long pressEndEntry(bool arcade, long gameKind, long round);
    static long trophyEntry(bool arcade, long gameKind, long round);

private:
    // One step of a model load; true when it is there or will never be.
    bool stepModel(modelLoadCommon& model, const char* file);
    bool stepMotion(motionLoadCommon& set, const char* file, const motionLoadCommon::MotionBinInfo* table,
                    long count);

    int32_t step = 2;
    bool loading = false;
    modelLoadCommon umpireModel;
    modelLoadCommon ballPersonModel;
    umpire_motion_load umpireMotion;
    bp_motion_load ballPersonMotion;
    modelLoadCommon pressModel;
    modelLoadCommon pressEndModel;
    modelLoadCommon trophyModel;
};
