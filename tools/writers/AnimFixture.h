// Animation databases built in code, and their files, for the tests of the
// animation library and of what plays animations: node, camera and
// parameter properties whose channels are curves of any kind (float or
// short spline keys, float or short samples per frame) or null.
//
//     animfixture::Database spec = animfixture::everyKind();
//     vrl::AnimDatabase* db = animfixture::build(spec);
//     animfixture::Bytes file = animfixture::write(db, true);   // big-endian
//     db->unlink();
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "anim/AnimDatabase.h"
#include "tools/writers/SceneFixture.h"

namespace animfixture {

using Bytes = scenefixture::Bytes;

struct Key {
    uint16_t frame = 0;
    // -1 to 1 for short keys (clamped by the key).
    float value = 0.0f;
    // The tangent, value units per frame.
    float tangent = 0.0f;
    // The whole attribute byte (kSPLINE 1, kREVERSE_SLOPE 4, kCONSTANT 8 ...).
    uint8_t attribute = 1;
};

struct Curve {
    enum Kind { None, Float, Short, FloatPlot, ShortPlot };
    // None stores a null channel.
    Kind kind = None;
    // Spline kinds.
    std::vector<Key> keys = {};
    // Plot kinds; short samples are fractions (-1 to 1).
    std::vector<float> samples = {};
};

struct Node {
    std::string name = {};
    bool hasAnim = true;
    _sSerial::_sVector3d translation{};
    _sSerial::_sVector3d scale{1.0f, 1.0f, 1.0f};
    _sSerial::_sQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    // Channel order: translation x y z, rotation x y z w, scale x y z.
    std::vector<Curve> curves = {};
};

struct Camera {
    std::string name = {};
    bool hasAnim = true;
    _sSerial::_sVector3d position{};
    _sSerial::_sVector3d up{0.0f, 1.0f, 0.0f};
    _sSerial::_sVector3d target{};
    float fovY = 0.0f;
    // Position x y z, up x y z, target x y z, field of view.
    std::vector<Curve> curves = {};
};

struct Parameter {
    std::string name = {};
    bool hasAnim = true;
    float defaultValue = 0.0f;
    // The value's one channel.
    Curve curve = {};
};

struct ParameterSet {
    std::string name = {};
    std::vector<Parameter> parameters = {};
};

struct Database {
    std::string animationName = "clip";
    int32_t frameNumber = 30;
    std::vector<Node> nodes = {};
    std::vector<Camera> cameras = {};
    std::vector<ParameterSet> parameterSets = {};
};

// Keys (0, 0), (10, 10) and (20, -5), flat except the middle one (tangent
// 1), plain splines.
Curve floatKeys();
// Short keys (0, -1), (15, 0.5, tangent 2, kREVERSE_SLOPE), (30, 1).
Curve shortKeys();
// Samples 0, 0.25, 0.5, 0.75 as floats or as fractions.
Curve floatSamples();
Curve shortSamples();

// One float sample per frame: offset + step * frame, for frames 0 to
// frames - 1.
Curve ramp(int32_t frames, float offset, float step = 1.0f);

// A clip of frameNumber frames that moves every named node: translation x
// and y and the rotation about z (channels z and w) as float keys every 8
// frames, the rest at the defaults. phase shifts the motion, so clips of
// different phases pose the nodes differently.
Database motion(const std::vector<std::string>& nodeNames, int32_t frameNumber, float phase = 0.0f);

// One of everything: two nodes ("root" with all ten channels, every curve
// kind and null channels; "arm" not animated), a camera with ten channels, a
// parameter set "_ShapeWeights" with an animated and a constant parameter,
// and a second set.
Database everyKind();

// The database with one reference for the caller; null when the animation
// library's classes are not registered (the object system is not running).
vrl::AnimDatabase* build(const Database& spec);

// The database as a chunk file: little-endian ("pql") or big-endian ("pqb").
// Empty when writing fails.
Bytes write(vrl::AnimDatabase* db, bool bigEndian = false);

}  // namespace animfixture
