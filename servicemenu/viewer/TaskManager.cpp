/*
 * Runs procs, small units of work, frame by frame on behalf of tasks. A task joins one list of a
 * manager and gets an id from _sIdManager; a proc attached to it also hangs in the run list for
 * that task list and a level. execute runs the levels in ascending order, then frees terminated
 * tasks and counts down timers, and last advances the frame counts. A running proc may detach
 * procs or terminate tasks: whatever is running is flagged and freed later, the rest goes at once.
 * Tasks and procs are deleted here, so both must come from new.
 */
#include "servicemenu/viewer/TaskManager.h"

#include <cstddef>

#include "servicemenu/viewer/IdManager.h"

_sTaskManager* _sTaskManager::pInstanceList[_sTaskManager::kInstanceMax] = {};

// ---- _sTask -------------------------------------------------------------------

uint32_t _sTask::initialize(_sTaskManager* manager, unsigned short list, TASK_LINK_METHOD method, _sTask* at) {
    if (manager == nullptr || manager->pLeader == nullptr || pManager != nullptr || list >= manager->ulListNumber) {
        return 0;
    }
    _sTask* prev = nullptr;
    _sTask* next = nullptr;
    switch (method) {
        case TASK_LINK_HEAD:
            // All lists share one chain in which leader[list] stands before the list's tasks and
            // leader[list + 1] behind them, so both neighbours exist even in an empty list.
            prev = &manager->pLeader[list];
            next = prev->pNext;
            break;
        case TASK_LINK_TAIL:
            next = &manager->pLeader[list + 1];
            prev = next->pPrev;
            break;
        case TASK_LINK_AFTER:
        case TASK_LINK_BEFORE:
            // Only beside a task of the same list, or the lists' counts and
            // leaders would no longer agree.
            if (at == nullptr || at->pManager != manager || at->usList != list || (at->ucFlags & FLAG_LEADER)) return 0;
            prev = method == TASK_LINK_AFTER ? at : at->pPrev;
            next = method == TASK_LINK_AFTER ? at->pNext : at;
            break;
        default:
            return 0;
    }
    // The id is taken only after the place is known to be valid, so the refusals above have
    // nothing to give back.
    uint32_t id = _sIdManager::create(this);
    if (id == 0) return 0;

    ulId = id;
    usList = list;
    ucFlags = FLAG_ALIVE;
    ucProcCount = 0;
    pProc = nullptr;
    pManager = manager;
    ulFrameCount = 0;
    ulTimer = 0;
    bTimerExpired = false;
    pPrev = prev;
    pNext = next;
    prev->pNext = this;
    next->pPrev = this;
    ++manager->pTaskCount[list];
    return id;
}

// Unless one of its own procs is running, this deletes the task at once, so the caller must not
// touch it afterwards.
void _sTask::terminate() {
    if (pManager != nullptr) pManager->terminateTask(this);
}

bool _sTask::attachProc(_sTaskProc* proc, uint32_t level) {
    if (proc == nullptr || proc->pTask != nullptr || pManager == nullptr || (ucFlags & FLAG_LEADER) || level >= pManager->ulLevelNumber ||
        ucProcCount >= kProcMax) {
        return false;
    }
    // Its parity is the level's now, so the first turn that reaches it runs it.
    proc->ucFlags = static_cast<uint8_t>(pManager->pLevelFrameCount[level] & _sTaskProc::FLAG_PARITY);
    proc->ucLevel = static_cast<uint8_t>(level);
    proc->pTask = this;
    proc->pNext = nullptr;
    // The proc goes to the tail of the run list, so procs of one list and level run in the order
    // they were attached. In the task's own list it goes to the front.
    _sTaskProc** link = pManager->getProcLeaderPtr(usList, level);
    while (*link != nullptr) link = &(*link)->pNext;
    *link = proc;
    proc->pNextOfTask = pProc;
    pProc = proc;
    ++ucProcCount;
    return true;
}

void _sTask::detachProcAll() {
    if (pManager == nullptr) return;
    _sTaskProc* p = pProc;
    while (p != nullptr) {
        // Read first, because detachProc deletes the proc, except the running one, which stays
        // linked until its run returns.
        _sTaskProc* next = p->pNextOfTask;
        pManager->detachProc(p);
        p = next;
    }
}

// An inactive proc keeps its place and still takes its turns in runLevel without being run, so it
// stays in step with the level.
void _sTask::enableActiveProcAll(bool active) {
    for (_sTaskProc* p = pProc; p != nullptr; p = p->pNextOfTask) {
        if (active) {
            p->ucFlags &= static_cast<uint8_t>(~_sTaskProc::FLAG_INACTIVE);
        } else {
            p->ucFlags |= _sTaskProc::FLAG_INACTIVE;
        }
    }
}

// Counted in passes of execute, including the current one when a proc calls this: 2 drops to 1,
// then to 0 and expires in the second pass. 0 expires in the first.
void _sTask::setTimer(uint32_t frames) {
    ulTimer = frames;
    bTimerExpired = false;
    ucFlags |= FLAG_TIMER;
}

// ---- _sTaskManager ------------------------------------------------------------

_sTaskManager::~_sTaskManager() { terminate(); }

bool _sTaskManager::initialize(uint32_t instance, uint32_t lists, uint32_t levels) {
    // Each level needs a bit in ulLevelMask, and the closing leader stores the list count itself
    // in the unsigned short usList.
    if (pLeader != nullptr || levels > kLevelMax || lists > 0xFFFF) return false;
    uint32_t slot = instance;
    // Instance 0 asks for the first free slot from 1 up; any other number must name a free slot.
    if (instance == 0) {
        slot = 1;
        while (slot < kInstanceMax && pInstanceList[slot] != nullptr) ++slot;
    }
    if (slot >= kInstanceMax || pInstanceList[slot] != nullptr) return false;

    uint32_t* taskCount = new uint32_t[lists]();
    // One leader more than there are lists: the extra one closes the last list.
    _sTask* leader = new _sTask[lists + 1];
    // Run list heads, ordered by list and then level: with 4 levels, list 2 at level 1 is entry 2
    // * 4 + 1 = 9.
    _sTaskProc** procLeader = new _sTaskProc*[static_cast<std::size_t>(lists) * levels]();
    uint32_t* frameCount = new uint32_t[levels]();
    if (taskCount == nullptr || leader == nullptr || procLeader == nullptr || frameCount == nullptr) {
        delete[] taskCount;
        delete[] leader;
        delete[] procLeader;
        delete[] frameCount;
        return false;
    }
    for (uint32_t i = 0; i <= lists; ++i) {
        leader[i].usList = static_cast<unsigned short>(i);
        leader[i].ucFlags = _sTask::FLAG_LEADER;
        leader[i].pManager = this;
        leader[i].pPrev = i > 0 ? &leader[i - 1] : nullptr;
        leader[i].pNext = i < lists ? &leader[i + 1] : nullptr;
    }

    ulInstance = slot;
    ulListNumber = lists;
    ulLevelNumber = levels;
    ulLevelMask = 0;
    pTaskCount = taskCount;
    pLeader = leader;
    pProcLeader = procLeader;
    pLevelFrameCount = frameCount;
    pInstanceList[slot] = this;
    return true;
}

void _sTaskManager::runLevel(uint32_t level) {
    uint32_t parity = pLevelFrameCount[level] & _sTaskProc::FLAG_PARITY;
    for (uint32_t list = 0; list < ulListNumber; ++list) {
        _sTaskProc* p = pProcLeader[static_cast<std::size_t>(list) * ulLevelNumber + level];
        while (p != nullptr) {
            // Kept in a member so that detachProc can move it on when the run removes the very
            // proc that comes next.
            pNextProc = p->pNext;
            _sTask* task = p->pTask;
            if (!(task->ucFlags & _sTask::FLAG_TERMINATE) && (p->ucFlags & _sTaskProc::FLAG_PARITY) == parity) {
                // The flip marks the turn as taken: at count 4 an even proc turns odd and is
                // passed over until the count reaches 5.
                p->ucFlags ^= _sTaskProc::FLAG_PARITY;
                if (!(p->ucFlags & _sTaskProc::FLAG_INACTIVE)) {
                    pCurrentTask = task;
                    pCurrentProc = p;
                    p->run();
                    pCurrentProc = nullptr;
                    pCurrentTask = nullptr;
                }
            }
            // pCurrentProc is null again by now; otherwise detachProc would only set the flag once
            // more.
            if (p->ucFlags & _sTaskProc::FLAG_DELETE) detachProc(p);
            p = pNextProc;
        }
    }
    pNextProc = nullptr;
}

void _sTaskManager::execute() {
    if (pLeader == nullptr) return;
    for (uint32_t level = 0; level < ulLevelNumber; ++level) {
        if (!(ulLevelMask & (1u << level))) runLevel(level);
    }

    // One walk covers all lists, since the leaders link them together. The levels are done and no
    // task is current, so terminateTask really deletes here.
    for (_sTask* t = &pLeader[0]; t != nullptr; t = pNextTask) {
        pNextTask = t->pNext;
        if (t->ucFlags & _sTask::FLAG_TERMINATE) {
            terminateTask(t);
        } else if (t->ucFlags & _sTask::FLAG_TIMER) {
            ++t->ulFrameCount;
            if (t->ulTimer > 0) --t->ulTimer;
            if (t->ulTimer == 0) {
                t->bTimerExpired = true;
                t->ucFlags &= static_cast<uint8_t>(~_sTask::FLAG_TIMER);
            }
        }
    }
    pNextTask = nullptr;

    // Advancing only now keeps the parity steady for the whole frame. A masked level keeps its
    // count, so its procs are still due when the mask is lifted.
    for (uint32_t level = 0; level < ulLevelNumber; ++level) {
        if (!(ulLevelMask & (1u << level))) ++pLevelFrameCount[level];
    }
}

void _sTaskManager::terminate() {
    if (pLeader == nullptr) return;
    // Tasks go before the leader array is freed, because unlinking a task writes to its
    // neighbours, which may be leaders.
    for (_sTask* t = &pLeader[0]; t != nullptr; t = pNextTask) {
        pNextTask = t->pNext;
        if (!(t->ucFlags & _sTask::FLAG_LEADER)) terminateTask(t);
    }
    pNextTask = nullptr;
    delete[] pTaskCount;
    delete[] pLeader;
    delete[] pProcLeader;
    delete[] pLevelFrameCount;
    pTaskCount = nullptr;
    pLeader = nullptr;
    pProcLeader = nullptr;
    pLevelFrameCount = nullptr;
    ulListNumber = 0;
    ulLevelNumber = 0;
    if (ulInstance < kInstanceMax && pInstanceList[ulInstance] == this) pInstanceList[ulInstance] = nullptr;
    ulInstance = 0;
}

uint32_t _sTaskManager::getCount(uint32_t list) const { return list < ulListNumber ? pTaskCount[list] : 0; }

_sTask* _sTaskManager::getTaskLeader(uint32_t list) {
    return pLeader != nullptr && list <= ulListNumber ? &pLeader[list] : nullptr;
}

_sTask* _sTaskManager::get(uint32_t list, uint32_t n) {
    if (list >= ulListNumber) return nullptr;
    _sTask* t = pLeader[list].pNext;
    // The next leader ends the walk: with two tasks in the list, n = 2 lands on it and gives null.
    for (; n > 0 && !(t->ucFlags & _sTask::FLAG_LEADER); --n) t = t->pNext;
    return (t->ucFlags & _sTask::FLAG_LEADER) ? nullptr : t;
}

// The head's address, not its value, lets attaching and unlinking treat the first proc like any
// other.
_sTaskProc** _sTaskManager::getProcLeaderPtr(uint32_t list, uint32_t level) {
    if (list >= ulListNumber || level >= ulLevelNumber) return nullptr;
    return &pProcLeader[static_cast<std::size_t>(list) * ulLevelNumber + level];
}

uint32_t _sTaskManager::getLevelFrameCount(uint32_t level) const {
    return level < ulLevelNumber ? pLevelFrameCount[level] : 0;
}

uint32_t _sTaskManager::initializeTask(_sTask* task, unsigned short list) {
    return task != nullptr ? task->initialize(this, list, TASK_LINK_TAIL, nullptr) : 0;
}

void _sTaskManager::detachProc(_sTaskProc* proc) {
    // The running proc is still on the call stack, so runLevel deletes it after run returns.
    if (proc == pCurrentProc) {
        proc->ucFlags |= _sTaskProc::FLAG_DELETE;
        return;
    }
    // Without this runLevel would go on with a deleted proc.
    if (proc == pNextProc) pNextProc = proc->pNext;
    _sTask* task = proc->pTask;
    _sTaskProc** link = getProcLeaderPtr(task->usList, proc->ucLevel);
    while (link != nullptr && *link != nullptr && *link != proc) link = &(*link)->pNext;
    if (link != nullptr && *link == proc) *link = proc->pNext;
    link = &task->pProc;
    while (*link != nullptr && *link != proc) link = &(*link)->pNextOfTask;
    if (*link == proc) *link = proc->pNextOfTask;
    --task->ucProcCount;
    delete proc;
}

void _sTaskManager::terminateTask(_sTask* task) {
    if (task == nullptr || task->pManager != this || (task->ucFlags & _sTask::FLAG_LEADER)) return;
    // The running task is only marked: runLevel skips its remaining procs, and the task walk in
    // execute deletes it.
    if (task == pCurrentTask) {
        task->ucFlags |= _sTask::FLAG_TERMINATE;
        return;
    }
    while (task->pProc != nullptr) detachProc(task->pProc);
    // Keeps the walks in execute and terminate off the task deleted below.
    if (task == pNextTask) pNextTask = task->pNext;
    task->pPrev->pNext = task->pNext;
    task->pNext->pPrev = task->pPrev;
    --pTaskCount[task->usList];
    // Given back before the delete, so that the id can no longer lead to freed memory.
    _sIdManager::destroy(task->ulId);
    task->pManager = nullptr;
    delete task;
}
