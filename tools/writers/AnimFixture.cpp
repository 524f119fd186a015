/*
 * Turns plain descriptions of animations into live AnimDatabase objects for tests, and those into
 * file bytes. A test fills a Database by hand or takes a ready-made one; build then makes the
 * header, followed by nodes, cameras and parameter sets through makeAll, whose callbacks use fill
 * and makeCurve for names and channels. Creation references move into the database as elements are
 * stored, so the caller releases only the database. The object system has to be running before
 * build is called.
 */
#include "tools/writers/AnimFixture.h"

#include <cmath>

#include "runtime/object/ClassObject.h"

namespace animfixture {

using namespace vrl;

namespace {

template <class T>
T* make() {
    return pelorin::createObject<T>();
}

// Returns null both for the kind None and when creation fails, so a null channel alone does not
// tell which happened. Spline kinds read only keys and plot kinds only samples; the other list is
// ignored.
AnimCurve* makeCurve(const Curve& spec) {
    switch (spec.kind) {
    case Curve::Float:
        if (auto* c = make<AnimCurveFloat>()) {
            c->_vecKeys.setArraySize(static_cast<int32_t>(spec.keys.size()));
            for (int32_t i = 0; i < c->_vecKeys.count; ++i) {
                const Key& k = spec.keys[static_cast<size_t>(i)];
                c->_vecKeys.data[i] =
                    AnimSplineKey(k.frame, k.value, k.tangent, static_cast<AnimSplineKey::KEY_ATTRIBUTE>(k.attribute));
            }
            return c;
        }
        break;
    case Curve::Short:
        if (auto* c = make<AnimCurveShort>()) {
            c->_vecKeys.setArraySize(static_cast<int32_t>(spec.keys.size()));
            for (int32_t i = 0; i < c->_vecKeys.count; ++i) {
                const Key& k = spec.keys[static_cast<size_t>(i)];
                c->_vecKeys.data[i] = AnimSplineKeyShort(k.frame, k.value, k.tangent,
                                                         static_cast<AnimSplineKey::KEY_ATTRIBUTE>(k.attribute));
            }
            return c;
        }
        break;
    case Curve::FloatPlot:
        if (auto* c = make<AnimCurveFloatPlot>()) {
            c->_vecVals.setArraySize(static_cast<int32_t>(spec.samples.size()));
            for (int32_t i = 0; i < c->_vecVals.count; ++i) c->_vecVals.data[i] = spec.samples[static_cast<size_t>(i)];
            return c;
        }
        break;
    case Curve::ShortPlot:
        if (auto* c = make<AnimCurveShortPlot>()) {
            c->_vecVals.setArraySize(static_cast<int32_t>(spec.samples.size()));
            for (int32_t i = 0; i < c->_vecVals.count; ++i)
                c->_vecVals.data[i] = AnimSplineKeyShort::encodeValue(spec.samples[static_cast<size_t>(i)]);
            return c;
        }
        break;
    case Curve::None:
        break;
    }
    return nullptr;
}

// The element's name, animation switch and channels.
void fill(SceneElementProperty* element, const std::string& name, bool hasAnim, const std::vector<Curve>& curves) {
    // An empty curve list gives an element without channels, while a None curve in the list gives
    // a null channel at its position. Positions matter, since a channel's meaning comes from its
    // index.
    element->_name.set(name.c_str());
    element->_bHasAnim = hasAnim;
    element->_curveVector.setArraySize(static_cast<int32_t>(curves.size()));
    for (int32_t i = 0; i < element->_curveVector.count; ++i) {
        // The creation reference passes to the vector.
        element->_curveVector.data[i] = makeCurve(curves[static_cast<size_t>(i)]);
    }
}

template <class T, class Spec, class Fill>
void makeAll(pelorin::ObjectVector<T, true>& out, const std::vector<Spec>& specs, Fill fillOne) {
    out.setArraySize(static_cast<int32_t>(specs.size()));
    for (int32_t i = 0; i < out.count; ++i) {
        T* element = make<T>();
        // A failed creation is stored as null rather than skipped, so element i still belongs to
        // specs[i] and the counts in the header still match the vectors.
        if (element != nullptr) fillOne(element, specs[static_cast<size_t>(i)]);
        out.data[i] = element;
    }
}

// Counts the hasAnim switches and does not look at the curves: everyKind has two nodes, root
// switched on and arm off, which gives 1.
int32_t animated(const auto& list) {
    int32_t n = 0;
    for (const auto& e : list) n += e.hasAnim ? 1 : 0;
    return n;
}

}  // namespace

Curve floatKeys() { return {Curve::Float, {{0, 0.0f, 0.0f, 1}, {10, 10.0f, 1.0f, 1}, {20, -5.0f, 0.0f, 1}}, {}}; }

Curve shortKeys() {
    return {Curve::Short, {{0, -1.0f, 0.0f, 1}, {15, 0.5f, 2.0f, AnimSplineKey::kREVERSE_SLOPE}, {30, 1.0f, 0.0f, 2}}, {}};
}

Curve floatSamples() { return {Curve::FloatPlot, {}, {0.0f, 0.25f, 0.5f, 0.75f}}; }

Curve shortSamples() { return {Curve::ShortPlot, {}, {0.0f, 0.25f, 0.5f, 0.75f}}; }

// Each sample is computed from its frame number instead of being summed up, so rounding errors do
// not build up over long clips. ramp(4, 1, 0.5) holds 1, 1.5, 2 and 2.5; zero or negative frames
// give a curve without samples.
Curve ramp(int32_t frames, float offset, float step) {
    Curve c{Curve::FloatPlot, {}, {}};
    for (int32_t i = 0; i < frames; ++i) c.samples.push_back(offset + step * static_cast<float>(i));
    return c;
}

Database motion(const std::vector<std::string>& nodeNames, int32_t frameNumber, float phase) {
    Database spec;
    spec.animationName = "motion";
    spec.frameNumber = frameNumber;
    for (size_t n = 0; n < nodeNames.size(); ++n) {
        Curve x{Curve::Float, {}, {}}, y{Curve::Float, {}, {}}, z{Curve::Float, {}, {}}, w{Curve::Float, {}, {}};
        // Keys fall on multiples of 8 below frameNumber, so the last frame need not have one: 30
        // frames get keys at 0, 8, 16 and 24. Key frames are 16-bit, which limits frameNumber to
        // 65536.
        for (int32_t f = 0; f < frameNumber; f += 8) {
            const float a = phase + 0.1f * static_cast<float>(f) + 0.3f * static_cast<float>(n);
            const auto frame = static_cast<uint16_t>(f);
            x.keys.push_back({frame, std::sin(a), std::cos(a), 1});
            y.keys.push_back({frame, 1.0f + 0.5f * std::cos(a), 0.0f, 1});
            // z and w are the sine and cosine of half the angle, which makes a unit quaternion
            // turning by a about the z axis at each key.
            z.keys.push_back({frame, std::sin(0.5f * a), 0.0f, 1});
            w.keys.push_back({frame, std::cos(0.5f * a), 0.0f, 1});
        }
        Node node;
        node.name = nodeNames[n];
        node.translation = {0.0f, 1.0f, 0.0f};
        // Of the ten slots, x and y fill translation slots 0 and 1, z and w rotation slots 5 and
        // 6.
        node.curves = {x, y, {}, {}, {}, z, w, {}, {}, {}};
        spec.nodes.push_back(node);
    }
    return spec;
}

Database everyKind() {
    Database spec;
    spec.animationName = "every";
    spec.frameNumber = 31;
    Node root;
    root.name = "root";
    root.translation = {1.0f, 2.0f, 3.0f};
    root.scale = {1.0f, 1.0f, 2.0f};
    root.rotation = {0.0f, 0.0f, 0.70710677f, 0.70710677f};
    root.curves = {floatKeys(), {}, shortKeys(), floatSamples(), shortSamples(), {}, {},
                   floatKeys(), shortSamples(), {}};
    Node arm;
    arm.name = "arm";
    arm.hasAnim = false;
    arm.translation = {0.0f, 1.0f, 0.0f};
    spec.nodes = {root, arm};
    Camera camera;
    camera.name = "camera";
    camera.position = {0.0f, 1.5f, 10.0f};
    camera.target = {0.0f, 1.0f, 0.0f};
    camera.fovY = 0.7853982f;
    camera.curves = {floatKeys(), {}, floatSamples(), {}, {}, {}, shortKeys(), {}, {}, shortSamples()};
    spec.cameras = {camera};
    // blink is switched off and has a None curve, so it is built with one null channel and the
    // default 0.5.
    spec.parameterSets = {{"_ShapeWeights", {{"smile", true, 0.0f, shortKeys()}, {"blink", false, 0.5f, {}}}},
                          {"extra", {{"glow", true, 1.0f, floatSamples()}}}};
    return spec;
}

vrl::AnimDatabase* build(const Database& spec) {
    auto* db = make<AnimDatabase>();
    auto* header = make<SceneProperty>();
    if (db == nullptr || header == nullptr) {
        if (db != nullptr) db->unlink();
        if (header != nullptr) header->unlink();
        return nullptr;
    }
    header->_frameNumber = spec.frameNumber;
    header->_animationName.set(spec.animationName.c_str());
    header->_cameraNumber = static_cast<int32_t>(spec.cameras.size());
    header->_cameraAnimationNumber = animated(spec.cameras);
    header->_sceneNodeNumber = static_cast<int32_t>(spec.nodes.size());
    header->_transformAnimationNumber = animated(spec.nodes);
    header->_customParameterSetNumber = static_cast<uint16_t>(spec.parameterSets.size());
    // The header's creation reference goes to the database here, so it is not unlinked separately
    // after this.
    db->_pSceneProperty = header;

    makeAll(db->_sceneNodePropertyVector, spec.nodes, [](SceneNodeProperty* p, const Node& n) {
        fill(p, n.name, n.hasAnim, n.curves);
        p->_translation = n.translation;
        p->_scale = n.scale;
        p->_quaternion = n.rotation;
    });
    makeAll(db->_cameraPropertyVector, spec.cameras, [](CameraProperty* p, const Camera& c) {
        fill(p, c.name, c.hasAnim, c.curves);
        p->_position = c.position;
        p->_upVector = c.up;
        p->_target = c.target;
        p->_fovY = c.fovY;
    });
    makeAll(db->_customParameterSetVector, spec.parameterSets, [](CustomParameterSetProperty* p, const ParameterSet& s) {
        p->_name.set(s.name.c_str());
        makeAll(p->_customParameterVector, s.parameters, [](CustomParameter* q, const Parameter& c) {
            fill(q, c.name, c.hasAnim, {c.curve});
            q->_defaultValue = c.defaultValue;
        });
    });
    return db;
}

// The tag picks the byte order. The database is only written, not released, so the caller still
// unlinks it.
Bytes write(vrl::AnimDatabase* db, bool bigEndian) {
    return scenefixture::writeScene(db, bigEndian ? "pqb" : "pql", "anim");
}

}  // namespace animfixture
