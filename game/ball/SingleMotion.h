// sa_motion: the motion player of objects that are not characters (the
// ball held in a hand, the trophies). It binds nothing to a scene: it reads
// the animation databases' node curves directly and answers one node's
// translation or matrix at the current frame. A small stack of buffers
// blends translations from one motion into the next. The buffers are plain
// words, so the replay snapshots them with backup and puts them back with
// restore. Game thread only.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

namespace vrl {
class AnimDatabase;
class SceneNodeProperty;
}  // namespace vrl

class sa_motion {
public:
    // Seven 32-bit words, copied whole by the replay.
    struct AnimBuff {
        int32_t slIndex = -1;  // -1: empty
        float fFrame = 0.0f;
        float fSpeed = 0.0f;
        int32_t bLoop = 0;
        float fBlend = 0.0f;  // grows by fBlendSpeed without bound
        float fBlendSpeed = 0.0f;
        float fLastFrame = 0.0f;
    };
    static_assert(sizeof(AnimBuff) == 28);

    // databases: the motion file's array of count entries, indexed by motion
    // index (null entries allowed); buffers: the capacity, at least 1.
    sa_motion(vrl::AnimDatabase* const* databases, long buffers, long count);
    ~sa_motion();
    sa_motion(const sa_motion&) = delete;
    sa_motion& operator=(const sa_motion&) = delete;

    // A motion without a database starts nothing.
    void set(long index, float frame, float speed, bool loop, float blend, bool keepFrame);
    void update();
    // Blended over the running buffers; zero while buffer 0 is empty.
    void calcTranslate(_sSerial::_sVector3d& out, long node) const;
    // Zero for a motion without a database or a node outside its list.
    void getTranslate(_sSerial::_sVector3d& out, long index, long node, float frame) const;
    // Buffer 0 alone, unblended.
    void calcMatrix(_sSerial::_sMatrix34& out, long node, bool mirror) const;
    // The unit matrix for a motion without a database or a node outside its
    // list.
    void getMatrix(_sSerial::_sMatrix34& out, long index, long node, float frame, bool mirror) const;
    static void calcMatrix(_sSerial::_sMatrix34& out, const _sSerial::_sVector3d& t, const _sSerial::_sQuaternion& q,
                           const _sSerial::_sVector3d& s);

    void clearAll();
    static void clear(AnimBuff* b) { *b = AnimBuff{}; }
    // Only a running buffer: the later ones move down one place.
    void del(AnimBuff* b);
    // All slBuffMax records.
    void backup(AnimBuff* out) const;
    void restore(const AnimBuff* in);
    // During the replay's slow sequence only.
    void setSlowForReplay();

    long getPlayNum() const { return slPlayNum; }
    long getBuffMax() const { return slBuffMax; }
    const AnimBuff& buffer(long i) const { return pAnimBuff[i]; }
    AnimBuff* getAnimBuff(long i) { return i >= 0 && i < slBuffMax ? &pAnimBuff[i] : nullptr; }
    vrl::AnimDatabase* const* getDatabases() const { return ppDatabase; }

    vrl::AnimDatabase* const* ppDatabase;
    long slBuffMax;
    AnimBuff* pAnimBuff;
    long slPlayNum = 0;
    // The database array's length.
    long slDatabaseNum;

private:
    vrl::AnimDatabase* database(long index) const;
    const vrl::SceneNodeProperty* node(long index, long node) const;
    void updateFrame(AnimBuff& b);
    // Buffers from..slPlayNum - 1 move down to 0, the places above clear.
    void dropBelow(long from);
};
