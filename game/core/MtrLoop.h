// Screen loops: every screen and mode of the game is an mtrLoop that one
// mtrLoopManager runs once per frame. A requested switch is carried out at
// the manager's next exec: the old loop's finish, the new loop's init and
// its first exec all run in that call.
#pragma once

#include <cstdint>

class mtrLoop {
public:
    mtrLoop() = default;
    virtual ~mtrLoop() = default;
    mtrLoop(const mtrLoop&) = delete;
    mtrLoop& operator=(const mtrLoop&) = delete;

    virtual void init() = 0;
    virtual void exec() = 0;
    virtual void finish() = 0;

    // True on the first call after the loop was entered through a switch:
    // lets an init that runs again after loop() do its once-only work once.
    bool initCheck();
    // The manager runs init again at its next exec instead of exec.
    void loop() { restart_ = true; }

    long getMode() const { return mode_; }
    long getCounter() const { return counter_; }

private:
    friend class mtrLoopManager;
    mtrLoop* next_ = nullptr;
    long mode_ = 0;
    long counter_ = 0;
    bool initChecked_ = false;
    bool restart_ = false;
};

class mtrLoopManager {
public:
    mtrLoopManager() { init(); }
    ~mtrLoopManager() { finish(); }
    mtrLoopManager(const mtrLoopManager&) = delete;
    mtrLoopManager& operator=(const mtrLoopManager&) = delete;

    // Registers the loop under the mode id; appended only when further is
    // null. The manager never owns its loops.
    void set(mtrLoop* loop, long mode, mtrLoop* further);
    // A mode no loop has is ignored: nothing is finished.
    void setMode(long mode);
    void exec();
    // Still the old mode until the switch is carried out.
    bool checkMode(long mode) const;
    bool hasMode(long mode) const { return find(mode) != nullptr; }
    void init();
    void finish() {}

    mtrLoop* active() const { return active_; }

    // ---- test hooks ----
    // Told of every switch carried out: the frame (execs of the outermost
    // manager), the manager's path (the ids of the loops that run it, from
    // the top: "/" the top manager, "/3" the arcade mode's), the old id (-1:
    // none) and the new id.
    using SwitchObserver = void (*)(long frame, const char* path, long oldId, long newId);
    static void setSwitchObserver(SwitchObserver observer) { observer_ = observer; }
    // A start path ("3/15": top mode 3, then its child 15): the first switch
    // each manager on the path carries out goes to the path's id instead,
    // when a loop has that id; false for a path that is not one.
    static bool setStartPath(const char* path);
    // The path's top mode; -1 without a path.
    static long getStartTop() { return startPath_[0]; }
    static constexpr int kPATH_DEPTH = 4;

    static mtrLoopManager* gp;
    static void create();
    static void destroy();

private:
    mtrLoop* find(long mode) const;
    void carryOutSwitch();

    static inline SwitchObserver observer_ = nullptr;
    static inline long frame_ = 0;
    static inline int depth_ = 0;
    static inline long running_[kPATH_DEPTH] = {};
    static inline long startPath_[kPATH_DEPTH] = {-1, -1, -1, -1};
    static inline bool startTaken_[kPATH_DEPTH] = {};

    mtrLoop* first_ = nullptr;
    mtrLoop* cursor_ = nullptr;
    mtrLoop* active_ = nullptr;
    mtrLoop* leaving_ = nullptr;
    mtrLoop* pending_ = nullptr;
};
