// The menu framework's sound back end: an interface with one current
// instance. This program makes none, so callers that want sound find none.
#pragma once

// Buffer parameters and sample data, as a page hands them to a back end.
struct TclSoundConfig {
    int channels;
    int rate;   // samples per second
    int bits;   // per sample
};
struct TclSoundData {
    int bytes;
    void* samples;
};

class TCL_SOUND {
public:
    // No sound is current afterwards.
    virtual ~TCL_SOUND();
    TCL_SOUND(const TCL_SOUND&) = delete;
    TCL_SOUND& operator=(const TCL_SOUND&) = delete;

    virtual void Init();
    virtual void Exit();
    virtual void* CreateBuffer(TclSoundConfig* config, TclSoundData* data);
    virtual int DestroyBuffer(void* buffer);
    virtual int PlaySound(void* buffer, long loop);
    virtual int StopSound(void* buffer);
    virtual void SetOutputRoute(void* buffer, unsigned long, unsigned long, unsigned long);
    virtual void SetOutputLevel(void* buffer, unsigned long, unsigned long, unsigned long);
    virtual int CanPlaySound();

    static TCL_SOUND* m_this;

protected:
    // Only a back end derived from it is made; it becomes the current one.
    TCL_SOUND();
};
