// field: the court and stadium of the match. The root object makes one at
// start-up; fieldload hands it the current stage's files in a fixed order
// (createTree, createCollisionTriangleList, createSceneData, setCameraData,
// the entrance's, setEnableDrawEntrance) and terminateScene undoes them.
// It holds the stadium's scene objects (parts culled by the camera's
// direction), the entrance passage of the stage that has one, the parsed
// stage text files, the 2D light, the stadium boards and, through
// fieldCollision, the collision grid.
//
// The stage number is written from outside (the match, some screens); one
// outside 0 to 7 indexes no table: the getters then answer their defaults.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/court/FieldCollision.h"
#include "game/court/StageText.h"
#include "src/serial/Math.h"

namespace KScene {
class SceneDatabase;
class SceneObj;
class Texture;
}  // namespace KScene

class ScoreBoard;

class field : public fieldCollision {
public:
    using CameraData = stagetext::CameraData;
    using SceneData = stagetext::SceneData;

    static constexpr int kSTAGES = 8;
    enum PartKind : uint8_t { PART_ALWAYS = 0, PART_SOUTH = 1, PART_NORTH = 2, PART_HIDDEN = 3 };
    // Bits of checkWall.
    static constexpr uint32_t kWALL_Z = 0x2;
    static constexpr uint32_t kWALL_X = 0x4;
    static constexpr uint32_t kWALL_OUT = 0x8;

    // Per stage: singles and doubles stage model, camera file, scene file,
    // singles and doubles collision model, entrance model, entrance scene
    // file; null where the stage has none.
    static const char* const file_set_[kSTAGES][8];
    static const int surface_type_[kSTAGES];
    static const _sSerial::_sVector3d avBound_per_[kSTAGES];
    // +x wall, +z wall, -x wall, -z wall.
    static const float aafCourtRange_[kSTAGES][4];

    field();
    virtual ~field();
    field(const field&) = delete;
    field& operator=(const field&) = delete;

    // Per match: exactly five pending main lights.
    void init();
    void finish() {}
    void exec() {}
    // Queues this frame's objects: the entrance, or the stage parts the
    // camera's direction leaves (drawList).
    void draw();
    std::vector<KScene::SceneObj*> drawList() const;

    bool hasStage() const { return stage >= 0 && stage < kSTAGES; }
    _sSerial::_sVector3d getBound_per() const;
    float getCourt_range_x() const;
    float getCourt_range_z() const;
    int getSurface_type() const { return hasStage() ? surface_type_[stage] : 2; }
    uint32_t checkWall(_sSerial::_sVector3d a, _sSerial::_sVector3d b) const;

    void createTree(KScene::SceneDatabase* db);
    void createEntranceTree(KScene::SceneDatabase* db);
    void createSceneData(const char* text, int length);
    void createEntranceSceneData(const char* text, int length);
    void setCameraData(const char* text, int length);
    void setEnableDrawEntrance(bool on);
    void terminateScene();

    void setEnvmap(KScene::SceneDatabase* db);
    void setGlare(bool on) const;
    void set2DLight(const _sSerial::_sVector3d& direction, const _sSerial::_sVector3d& colour,
                    const _sSerial::_sVector3d& ambient, const void* diffuse, int diffuseSize, const void* specular,
                    int specularSize);

    // The stadium boards (virtual: tests watch what the HUD sends).
    virtual void setSpeed(int speed);
    virtual void setTimer(int minutes, int seconds);
    virtual void setScore(int serverFlag, const std::string& name0, const std::string& name1, const std::string& name2,
                  const std::string& name3, const std::string& pointsA, const std::string& pointsB, char gamesA,
                  char gamesB);

    // ---- state (declaration order) ----
    int stage = -1;
    KScene::SceneDatabase* pStageDb_ = nullptr;
    KScene::SceneDatabase* pEntranceDb_ = nullptr;
    std::vector<KScene::SceneObj*> stageObjects_;
    std::vector<KScene::SceneObj*> entranceObjects_;
    std::vector<uint8_t> partKinds_;
    SceneData* pGameScene_ = nullptr;
    SceneData* pEntranceScene_ = nullptr;
    SceneData* pCurrentScene_ = nullptr;
    CameraData cameraData_;
    KScene::Texture* pSpecular2D_ = nullptr;
    KScene::Texture* pDiffuse2D_ = nullptr;
    std::vector<ScoreBoard*> scoreBoards_;
    std::vector<ScoreBoard*> timerBoards_;
    std::vector<ScoreBoard*> speedBoards_;
    bool bDrawEntrance_ = false;
    // Draw nothing (the attract introduction clears the court).
    bool bHidden_ = false;

    // The part kind a skeleton name gives.
    static uint8_t partKind(const char* name);

private:
    void collectBoards(KScene::SceneObj* object);
};
