// The two text files beside each stage's models: the camera file (points in
// court space for the replay and win/lose shots) and the scene file (the
// stage's main lights, sub lights, planar-shadow blur and glare). Both are
// parsed from the whole file in memory; the court owns the results.
//
// The files are outside data: the parsers read only the given length, a
// missing value reads as 0 and a direction of length 0 stays (0, 0, 0).
#pragma once

#include <memory>
#include <vector>

#include "src/serial/Math.h"

namespace stagetext {

// The text cleaned line by line: comments, bytes of 32 or less and two-byte
// characters dropped, each LF turned into a string end. The lines point
// into buffer.
struct Lines {
    std::unique_ptr<char[]> buffer;
    std::vector<char*> lines;
};
Lines clean(const char* text, int length);

class CameraData {
public:
    CameraData() = default;
    ~CameraData() { terminate(); }
    CameraData(const CameraData&) = delete;
    CameraData& operator=(const CameraData&) = delete;

    // Expects an empty list.
    void initialize(const char* text, int length);
    // Cuts the line at its first two commas into at most three fields; the
    // number of fields.
    static int splitLine(char* line, const char** fields);
    void terminate();

    int count = 0;
    _sSerial::_sVector3d* points = nullptr;
};

class SceneData {
public:
    static constexpr int kLIGHTS = 5;

    // Parses the text, then hands the blur width to the renderer.
    SceneData(const char* text, int length);
    ~SceneData();
    SceneData(const SceneData&) = delete;
    SceneData& operator=(const SceneData&) = delete;

    // Key up to the first ":", then up to three values separated by commas;
    // absent values stay null.
    static void splitLine(char* line, const char** key, const char** values);
    // Lights 1 to 4 and the sub lights into the scene light's pending copy.
    void set() const;
    // Off keeps the bias and zeroes the scale.
    void setGlare(bool on) const;

    _sSerial::_sVector3d direction{};
    _sSerial::_sVector3d colours[kLIGHTS] = {};
    _sSerial::_sVector3d ambients[kLIGHTS] = {};
    int subLightCount = 0;
    float subLightIntensity = 0.0f;
    _sSerial::_sVector3d subLightColor{};
    _sSerial::_sVector3d* subLightPositions = nullptr;
    int blur = 0;
    float glareScale = 0.0f;
    float glareBias = 0.0f;
};

}  // namespace stagetext
