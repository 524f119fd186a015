// _sTaskManager and _sTask: a frame scheduler of tasks and their procs.
//
// Tasks sit in numbered lists; the manager keeps one doubly linked task list
// in which each list's tasks follow that list's leader (a sentinel task), and
// one more leader closes the last list. Procs are the per-frame work of a
// task: each joins the chain of its task's list at one level. execute runs,
// level by level and list by list, each proc whose parity bit matches its
// level's frame parity, then retires the tasks marked for termination and
// counts the running timers down.
#pragma once

#include <cstdint>

class _sTask;
class _sTaskManager;

// One piece of a task's per-frame work. The task owns its procs and deletes
// them; a proc is given to exactly one task.
class _sTaskProc {
public:
    enum : uint8_t {
        FLAG_PARITY = 0x01,
        FLAG_INACTIVE = 0x02,   // the turn only flips the parity
        FLAG_DELETE = 0x04,     // deleted after its turn
    };

    virtual ~_sTaskProc() = default;
    virtual void run() = 0;

    uint8_t ucFlags = 0;
    uint8_t ucLevel = 0;
    _sTask* pTask = nullptr;
    _sTaskProc* pNext = nullptr;       // in the chain of its list and level
    _sTaskProc* pNextOfTask = nullptr;
};

enum TASK_LINK_METHOD : uint32_t {
    TASK_LINK_HEAD = 0,     // right after the list's leader
    TASK_LINK_TAIL = 1,     // right before the next list's leader
    TASK_LINK_AFTER = 2,    // right after a given task of the list
    TASK_LINK_BEFORE = 3,   // right before a given task of the list
};

class _sTask {
public:
    enum : uint8_t {
        FLAG_ALIVE = 0x01,
        FLAG_LEADER = 0x02,
        FLAG_TERMINATE = 0x04,
        FLAG_TIMER = 0x10,
    };
    static constexpr uint32_t kProcMax = 255;

    _sTask() = default;
    virtual ~_sTask() = default;
    _sTask(const _sTask&) = delete;
    _sTask& operator=(const _sTask&) = delete;

    // Joins the list and takes an id, which it returns. 0, and nothing
    // joined, when the task is in a manager already, the list does not
    // exist, `at` is not a task of that list (methods 2 and 3) or the id
    // table is full. The task must come from new: the manager deletes it.
    uint32_t initialize(_sTaskManager* manager, unsigned short list, TASK_LINK_METHOD method, _sTask* at);
    // At once, unless the manager is running this task's proc now: then at
    // the end of the manager's execute.
    void terminate();

    // Gives the proc to the task at a level of its list's chain (the chain's
    // end); it runs from the next turn of that level. False, and the proc
    // not taken, when the proc has a task, the task is not in a manager, the
    // level does not exist or the task has kProcMax procs.
    bool attachProc(_sTaskProc* proc, uint32_t level);
    // Deletes every proc; the one running now is deleted after its turn.
    void detachProcAll();
    // Clears (active) or sets (inactive) each proc's inactive bit.
    void enableActiveProcAll(bool active);

    // The timer counts one frame down per execute; at 0 it stops and the
    // expired flag is set.
    void setTimer(uint32_t frames);
    bool isTimerExpired() const { return bTimerExpired; }

    uint32_t getId() const { return ulId; }
    unsigned short getList() const { return usList; }
    uint8_t getFlags() const { return ucFlags; }
    uint32_t getProcCount() const { return ucProcCount; }
    uint32_t getFrameCount() const { return ulFrameCount; }
    _sTask* getNext() const { return pNext; }
    _sTask* getPrev() const { return pPrev; }

private:
    friend class _sTaskManager;

    uint32_t ulId = 0;
    unsigned short usList = 0;
    uint8_t ucFlags = 0;
    uint8_t ucProcCount = 0;
    _sTaskProc* pProc = nullptr;
    _sTask* pNext = nullptr;
    _sTask* pPrev = nullptr;
    _sTaskManager* pManager = nullptr;
    uint32_t ulFrameCount = 0;
    uint32_t ulTimer = 0;
    bool bTimerExpired = false;
};

class _sTaskManager {
public:
    static constexpr uint32_t kInstanceMax = 32;
    static constexpr uint32_t kLevelMax = 32;   // one bit of the level mask each

    static _sTaskManager* pInstanceList[kInstanceMax];

    _sTaskManager() = default;
    virtual ~_sTaskManager();
    _sTaskManager(const _sTaskManager&) = delete;
    _sTaskManager& operator=(const _sTaskManager&) = delete;

    // Instance 0 takes slot 1 of pInstanceList, or the first free one after
    // it; another instance takes its own slot. False, and nothing registered
    // or allocated, when that slot is taken or out of range, there is no
    // free slot, the manager is started already, levels exceed kLevelMax or
    // the lists exceed what a task's list number holds.
    bool initialize(uint32_t instance, uint32_t lists, uint32_t levels);
    void execute();
    // Terminates every task, frees the tables and leaves the instance slot.
    void terminate();

    uint32_t getCount(uint32_t list) const;
    // The list's leader, or null; the leader after the last list closes it.
    _sTask* getTaskLeader(uint32_t list);
    // The n-th task of the list counted from 0, or null.
    _sTask* get(uint32_t list, uint32_t n);
    // The head of the proc chain of a list and level, or null.
    _sTaskProc** getProcLeaderPtr(uint32_t list, uint32_t level);
    void dump() {}
    // The task joins the end of the list; its id, or 0.
    uint32_t initializeTask(_sTask* task, unsigned short list);
    // Deletes the task's procs, unlinks it, frees its id and deletes it. A
    // task whose proc runs now is only marked and goes at the end of execute.
    void terminateTask(_sTask* task);

    // A set bit skips that level in execute.
    void setLevelMask(uint32_t mask) { ulLevelMask = mask; }
    uint32_t getLevelMask() const { return ulLevelMask; }
    uint32_t getInstance() const { return ulInstance; }
    uint32_t getListCount() const { return ulListNumber; }
    uint32_t getLevelCount() const { return ulLevelNumber; }
    uint32_t getLevelFrameCount(uint32_t level) const;
    _sTask* getCurrentTask() const { return pCurrentTask; }
    _sTaskProc* getCurrentProc() const { return pCurrentProc; }

private:
    friend class _sTask;

    // Unlinks the proc from its chain and its task and deletes it; the one
    // running now is only marked.
    void detachProc(_sTaskProc* proc);
    void runLevel(uint32_t level);

    uint32_t ulInstance = 0;
    uint32_t* pLevelFrameCount = nullptr;
    uint32_t ulListNumber = 0;
    uint32_t ulLevelNumber = 0;
    uint32_t ulLevelMask = 0;
    uint32_t* pTaskCount = nullptr;
    _sTask* pLeader = nullptr;
    _sTaskProc** pProcLeader = nullptr;
    _sTask* pCurrentTask = nullptr;
    _sTaskProc* pCurrentProc = nullptr;
    // The walks' next steps, moved on when what they point at goes.
    _sTaskProc* pNextProc = nullptr;
    _sTask* pNextTask = nullptr;
};
