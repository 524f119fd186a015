// KScene::CameraPhysics: a game camera moved by three damped springs (eye
// position, viewing direction as elevation and azimuth, vertical field of
// view), each stepped with an implicit Euler step so stiff springs stay
// stable at the frame step. The camera director sets the goals and
// constants directly and calls exec once per frame.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

class _sCamera;

namespace KScene {

class CameraPhysics {
public:
    class Interporator {
    public:
        virtual ~Interporator() = default;
        virtual void exec(float dt) = 0;
        virtual void init() = 0;
        virtual void converge() = 0;
    };

    // The constants and the state every spring has, of its dimension T.
    template <typename T>
    class Spring : public Interporator {
    public:
        void init() override {
            stiffness = deadZone = damping = 0.0f;
            goal = value = velocity = T{};
        }
        void converge() override {
            value = goal;
            velocity = T{};
        }

        float stiffness = 0.0f;
        float deadZone = 0.0f;
        float damping = 0.0f;
        T goal{};
        T value{};
        T velocity{};
    };

    class Interporator3D : public Spring<_sSerial::_sVector3d> {
    public:
        void exec(float dt) override;
        _sSerial::_sVector3d calcForce(float dt) const;
    };

    // x is the elevation, y the azimuth, both in radians.
    class RotationInterporator : public Spring<_sSerial::_sVector2d> {
    public:
        static const float MAX_ELEVATION;

        void exec(float dt) override;
        _sSerial::_sVector2d calcForce(float dt) const;
        void setGoal(const _sSerial::_sVector2d& v);
        void setValue(const _sSerial::_sVector2d& v);
    };

    class Interporator1D : public Spring<float> {
    public:
        void exec(float dt) override;
        float calcForce(float dt) const;
    };

    CameraPhysics();
    ~CameraPhysics();
    CameraPhysics(const CameraPhysics&) = delete;
    CameraPhysics& operator=(const CameraPhysics&) = delete;

    void init();
    // One step of dt; a negative dt takes the engine's time since the last
    // step.
    void exec(float dt);
    void setTargetGoal(const _sSerial::_sVector3d& v);
    // A ring of n target goals for leading a moving target; n below 1 drops it.
    void createPredictionBuffer(int n);
    void setPrediction(float frames) { prediction_ = frames; }
    void calcDirection(_sSerial::_sVector3d& out) const;
    void calcTarget(_sSerial::_sVector3d& out) const;

    static void vectorToAngle(float& elevation, float& azimuth, const _sSerial::_sVector3d& v);
    // (engine frame time now - t) x 0.0001.
    static float calcDt(unsigned int t);
    // (a + pi) - floor((a + pi) / 2pi) x 2pi - pi: into [-pi, pi).
    static float wrapAngle(float a);

    Interporator3D positionSpring;
    RotationInterporator rotationSpring;
    Interporator1D fovSpring;
    _sSerial::_sVector3d targetGoal{};
    _sCamera* boundCamera = nullptr;
    float dofStrength = 0.0f;
    float dofFar = 0.0f;
    float screenOffsetX = 0.0f;
    float screenOffsetY = 0.0f;

private:
    _sSerial::_sVector3d* predictionBuffer_ = nullptr;
    int capacity_ = 0;
    int count_ = 0;
    int writeIndex_ = 0;
    float prediction_ = 0.0f;
    uint32_t lastFrameTime_ = 0;
};

}  // namespace KScene
