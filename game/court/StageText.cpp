/*
 * Turns the text of a stage's camera and scene files into numbers and passes the scene values to
 * the renderer. Both parsers first run clean, which copies the text into a buffer of terminated
 * lines, then cut each line in place with their own splitLine. The cut pieces point into that
 * buffer and die with it, so the numbers are copied into members. Parsing hands over only the blur
 * width; set and setGlare deliver the lights and the glare when called.
 */
#include "game/court/StageText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/court/Field.h"
#include "game/court/FieldPeers.h"
#include "game/court/StageLight.h"
#include "sceneframe/Scene.h"
#include "src/scene/Debug.h"

namespace stagetext {

namespace {

// A missing value reads as an empty number.
const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }
// strtod stops at the first character it cannot read, so "1.5x" gives 1.5 and text without a
// number gives 0.
float number(const char* s) { return static_cast<float>(std::strtod(orEmpty(s), nullptr)); }
long integer(const char* s) { return std::strtol(orEmpty(s), nullptr, 10); }
_sSerial::_sVector3d vector(const char* const* v) { return {number(v[0]), number(v[1]), number(v[2])}; }
void put(float (&to)[3], const _sSerial::_sVector3d& v) {
    to[0] = v.x;
    to[1] = v.y;
    to[2] = v.z;
}

}  // namespace

// Each input byte writes at most one output byte, so length + 1 bytes are enough, and the zeroed
// buffer already ends the last line. "a b#c", LF, "d" becomes "ab" and "d". A null text gives one
// empty line.
Lines clean(const char* text, int length) {
    Lines out;
    if (text == nullptr || length < 0) length = 0;
    out.buffer = std::make_unique<char[]>(static_cast<size_t>(length) + 1);
    char* to = out.buffer.get();
    out.lines.push_back(to);
    bool comment = false;
    for (int i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The line end is tested first, so that it also ends a comment.
        if (b == '\n') {
            *to++ = '\0';
            out.lines.push_back(to);
            comment = false;
        } else if (b == '#') {
            comment = true;
        } else if (b <= 32) {
            // blanks and control codes join their neighbours
        } else if (b >= 128) {
            ++i;  // the second byte of the character goes too, whatever it is
        } else if (!comment) {
            *to++ = static_cast<char>(b);
        }
    }
    return out;
}

// ---- camera file ----

int CameraData::splitLine(char* line, const char** fields) {
    int n = 1;
    fields[0] = line;
    fields[1] = fields[2] = nullptr;
    // The scan stops once the third field has begun, so later commas stay inside it: "1,2,3,4"
    // gives "1", "2" and "3,4", whose number reads as 3.
    for (char* p = line; *p != '\0' && n < 3; ++p) {
        if (*p != ',') continue;
        *p = '\0';
        fields[n++] = p + 1;
    }
    return n;
}

void CameraData::initialize(const char* text, int length) {
    terminate();
    Lines lines = clean(text, length);
    std::vector<_sSerial::_sVector3d> found;
    for (char* line : lines.lines) {
        const char* fields[3];
        // Lines with fewer than two commas, such as blank ones, add no point.
        if (splitLine(line, fields) == 3) found.push_back(vector(fields));
    }
    count = static_cast<int>(found.size());
    if (count > 0) {
        points = new _sSerial::_sVector3d[found.size()];
        std::copy(found.begin(), found.end(), points);
    }
}

void CameraData::terminate() {
    delete[] points;
    points = nullptr;
    count = 0;
}

// ---- scene file ----

void SceneData::splitLine(char* line, const char** key, const char** values) {
    *key = line;
    // A comma before the first ":" stays in the key. A second ":" before the third value starts
    // the values over: "A:1:2" has the key "A" and the first value "2".
    values[0] = values[1] = values[2] = nullptr;
    int n = -1;  // the value being read; -1 while in the key
    for (char* p = line; *p != '\0'; ++p) {
        if (n == 2) break;  // the third value runs to the end of the line
        if (*p == ':') {
            *p = '\0';
            n = 0;
            values[0] = p + 1;
            values[1] = values[2] = nullptr;
        } else if (*p == ',' && n >= 0) {
            *p = '\0';
            values[++n] = p + 1;
        }
    }
}

SceneData::SceneData(const char* text, int length) {
    Lines lines = clean(text, length);
    std::vector<_sSerial::_sVector3d> subs;
    // The light that COLOR and AMBIENT lines belong to, set by BEGIN and dropped by END; -1 means
    // none is open, and such a line is then reported and skipped.
    long light = -1;
    for (char* line : lines.lines) {
        const char* key = nullptr;
        const char* v[3];
        splitLine(line, &key, v);
        if (std::strcmp(key, "VECTOR") == 0) {
            const _sSerial::_sVector3d d = vector(v);
            const float length2 = d.getLengthSq();
            // Scaled to length 1, for example (0, 3, 4) to (0, 0.6, 0.8); the test keeps a zero
            // vector from dividing by zero.
            direction = length2 > 0.0f ? d * (1.0f / d.getLength()) : _sSerial::_sVector3d{};
        } else if (std::strcmp(key, "BEGIN") == 0) {
            light = integer(v[0]);
        } else if (std::strcmp(key, "END") == 0) {
            light = -1;
        } else if (std::strcmp(key, "COLOR") == 0 || std::strcmp(key, "AMBIENT") == 0) {
            if (light < 0 || light >= kLIGHTS) {
                _sDebug::putConsole("SceneData::initialize() : parse error");
                continue;
            }
            (key[0] == 'C' ? colours : ambients)[light] = vector(v);
        } else if (std::strcmp(key, "SUB_POS") == 0) {
            subs.push_back(vector(v));
        } else if (std::strcmp(key, "SUB_INTENSITY") == 0) {
            subLightIntensity = number(v[0]);
        } else if (std::strcmp(key, "SUB_COLOR") == 0) {
            subLightColor = vector(v);
        } else if (std::strcmp(key, "BLUR") == 0) {
            blur = static_cast<int>(integer(v[0]));
        } else if (std::strcmp(key, "GLARE_SCALE") == 0) {
            glareScale = number(v[0]);
        } else if (std::strcmp(key, "GLARE_BIAS") == 0) {
            glareBias = number(v[0]);
        }
    }
    // The renderer side limits the number of sub lights: the first ones in file order are kept,
    // and a negative limit drops them all.
    const long limit = fieldPeers::planarShadowLights();
    if (limit >= 0 && static_cast<size_t>(limit) < subs.size()) subs.resize(static_cast<size_t>(limit));
    if (limit < 0) subs.clear();
    subLightCount = static_cast<int>(subs.size());
    if (subLightCount > 0) {
        subLightPositions = new _sSerial::_sVector3d[subs.size()];
        std::copy(subs.begin(), subs.end(), subLightPositions);
    }
    if (KScene::Scene::instance_ != nullptr) KScene::Scene::instance_->setPlanarShadowBlurWidth(blur);
}

SceneData::~SceneData() { delete[] subLightPositions; }

void SceneData::set() const {
    stagelight::SubLights subs;
    subs.positions.assign(subLightPositions, subLightPositions + subLightCount);
    subs.colour = subLightColor;
    subs.intensity = subLightIntensity;
    const field* court = fieldPeers::court();
    const int stage = court != nullptr ? court->stage : -1;
    // Doubles on stages 5 and 7 replaces the positions from the file with a single one; colour and
    // intensity still come from the file.
    if (fieldPeers::isDoubles() && (stage == 5 || stage == 7)) subs.positions.assign(1, {0.0f, 150.0f, 0.0f});
    stagelight::setSubLights(subs);

    std::vector<KScene::MainLight>* mains = stagelight::mainLights();
    if (mains == nullptr) return;
    // Lights 1 to 4 are written whatever the list held before.
    if (mains->size() < kLIGHTS) mains->resize(kLIGHTS);
    // Entry 0 of the list is left as it was. The four lights written here share the one direction.
    for (int k = 1; k < kLIGHTS; ++k) {
        KScene::MainLight& m = (*mains)[k];
        put(m.direction, direction);
        put(m.colour, colours[k]);
        put(m.ambient, ambients[k]);
    }
}

void SceneData::setGlare(bool on) const {
    if (KScene::Scene::instance_ == nullptr) return;
    KScene::Scene::instance_->pendingFrameValues().glare = KScene::GlareParam(on ? glareScale : 0.0f, glareBias);
}

}  // namespace stagetext
