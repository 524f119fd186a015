/*
 * Turns JVS switch states into per-frame button words. padManager reaches the pads through
 * g_pTennis and owns none of them; init gives each pad its index as port, and exec then rebuilds
 * its words once a frame. A pad derives trigger, release and repeat by comparing the new held word
 * with that of the frame before, so running exec twice in a frame would lose the edges. A missing
 * or unfit I/O board is reported through the root's error state, while the pads still run.
 */
#include "game/core/Pad.h"

#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "src/system/InterfaceJvs.h"

namespace {

// JVS switch word of a port: START highest, then SERVICE, the lever, push
// switches 1 to 10.
constexpr uint32_t kJvsStart = 0x80000000u;
constexpr uint32_t kJvsUp = 0x20000000u;
constexpr uint32_t kJvsDown = 0x10000000u;
constexpr uint32_t kJvsLeft = 0x08000000u;
constexpr uint32_t kJvsRight = 0x04000000u;
constexpr uint32_t kJvsPush1 = 0x02000000u;
constexpr uint32_t kJvsPush2 = 0x01000000u;
constexpr uint32_t kJvsPush3 = 0x00800000u;
constexpr uint32_t kJvsPush10 = 0x00010000u;

// The seven mapped buttons. Before init a pad has no port and reads nothing,
// so it starts with the same masks.
constexpr uint32_t kButtonMasks[pad::kButtons] = {kJvsPush1, kJvsPush10, kJvsPush10, kJvsPush1,
                                                   kJvsPush2, kJvsPush10, kJvsPush10};

constexpr long kStickLimit = 0x7000;
constexpr long kRepeatAfter = 19;
constexpr long kRepeatEvery = 4;

// Calls f with each pad that exists and its index; without a root or pad array nothing happens.
template <class F>
void eachPad(F f) {
    if (g_pTennis == nullptr || g_pTennis->pPad_ == nullptr) return;
    for (int i = 0; i < tennis::kPads; ++i)
        if (g_pTennis->pPad_[i] != nullptr) f(*g_pTennis->pPad_[i], i);
}

// A setting of 0 counts as a reader in use, so the result is 0, 1 or 2.
int readersInUse() {
    if (g_pTennis == nullptr || g_pTennis->pBackup_ == nullptr) return 0;
    const backup& b = *g_pTennis->pBackup_;
    return (b.getCard_rw_1p_use() == 0 ? 1 : 0) + (b.getCard_rw_2p_use() == 0 ? 1 : 0);
}

}  // namespace

// ---- pad ----

pad::pad() {
    for (int i = 0; i < kButtons; ++i) ulButton_[i] = kButtonMasks[i];
}

void pad::init(long port) {
    slPort_ = port;
    bActive_ = 1;
    // One bit per port: port 2 gives 1 << 2 = 4. Any port outside 0 to 3 gets 0, which on()
    // answers with false.
    scPortMask_ = port >= 0 && port < 4 ? static_cast<int8_t>(1 << port) : 0;
    ulTrigger_ = ulRelease_ = ulHold_ = ulRepeat_ = ulPrevious_ = 0;
    slStickY_ = slStickX_ = 0;
    slSpare_[0] = slSpare_[1] = 0;
    slHoldCount_ = slFrameCount_ = 0;
    for (int i = 0; i < kButtons; ++i) ulButton_[i] = kButtonMasks[i];
}

void pad::finish() { bActive_ = 0; }

bool pad::on(uint32_t source) const {
    if (scPortMask_ == 0) return false;
    return _sInterfaceJvs::checkStsOn(static_cast<_sInterfaceJvs::PORT_NUMBER>(scPortMask_), source);
}

void pad::exec() {
    // Must come before ulHold_ is rebuilt, since the edges below need the old word.
    ulPrevious_ = ulHold_;
    slStickY_ = slStickX_ = 0;
    slSpare_[0] = slSpare_[1] = 0;

    // Each row maps switch bits to the pad bits they set; rows with several pad bits set them
    // together. The ulButton_ rows follow the pad's own masks, so a changed mask moves that
    // button.
    const struct {
        uint32_t bit;
        uint32_t source;
    } kTable[] = {
        {kUP, kJvsUp},
        {kDOWN, kJvsDown},
        {kLEFT, kJvsLeft},
        {kRIGHT, kJvsRight},
        {kSTART, kJvsStart},
        {0x200, kJvsPush10},
        {kSHOT, ulButton_[0] | kJvsPush2},
        {0x800, ulButton_[1]},
        {0x1000, ulButton_[2]},
        {kSHOT1, ulButton_[3]},
        {kSHOT2, ulButton_[4]},
        {0x8000, ulButton_[5]},
        {0x10000, ulButton_[6]},
        {0x20000 | 0x40000, kJvsPush10},
        {0x80000, kJvsPush3},
        {0x100000 | 0x200000 | 0x400000 | 0x800000, kJvsPush10},
    };
    uint32_t held = 0;
    for (const auto& row : kTable)
        if (on(row.source)) held |= row.bit;
    // The stick words were just cleared: these bits stay off.
    if (slStickX_ > kStickLimit) held |= 0x10;
    if (slStickX_ < -kStickLimit) held |= 0x20;
    if (slStickY_ < -kStickLimit) held |= 0x40;
    if (slStickY_ > kStickLimit) held |= 0x80;
    ulHold_ = held;

    // Held 0x1 before and 0x3 now gives trigger 0x2 and release 0; going back to 0x1 gives release
    // 0x2.
    ulTrigger_ = ulHold_ & ~ulPrevious_;
    ulRelease_ = ulPrevious_ & ~ulHold_;
    // Tests the count before this frame updates it. With an unchanged word the count is 20 on the
    // 22nd held frame, the first to repeat, then 24 and 28, so every fourth frame follows.
    ulRepeat_ = slHoldCount_ > kRepeatAfter && slHoldCount_ % kRepeatEvery == 0 ? ulHold_ : 0;
    // Any change of the word, even a second button added, restarts the count at 0.
    slHoldCount_ = ulHold_ != 0 && ulHold_ == ulPrevious_ ? slHoldCount_ + 1 : 0;
    ++slFrameCount_;
}

// ---- padManager ----

padManager::~padManager() { finish(); }

bool padManager::checkIoBoard(int nodes, const _sInterfaceJvsManager::__sNodeInfo* node, int readersInUse) {
    if (nodes < 1 || nodes > 2 || node == nullptr) return false;
    if (!node->isHaveCoinInput || node->ucCoinSlots < 2) return false;
    // With no reader in use the general outputs are not looked at, so a board without them can
    // still pass.
    if (readersInUse > 0) {
        const int outputs = readersInUse >= 2 ? 4 : 2;
        if (!node->isHaveGeneralOutput || node->ucGeneralOutputSlots < outputs) return false;
    }
    return node->isHaveSwInput && node->ucPlayers >= 2 && node->ucSwitches >= 10;
}

void padManager::init() {
    eachPad([](pad& p, int i) { p.init(i); });
    const bool fits = checkIoBoard(_sInterfaceJvsManager::_nDetectNodes,
                                   _sInterfaceJvsManager::getNodeInfo(_sInterfaceJvsManager::NODE_0), readersInUse());
    if (!fits && g_pTennis != nullptr) g_pTennis->setError(tennis::kERROR_JVS_SPEC);
    slCount_ = 0;
}

void padManager::exec() {
    eachPad([](pad& p, int) { p.exec(); });
    if (_sInterfaceJvsManager::_nDetectNodes == 0 && g_pTennis != nullptr) g_pTennis->setError(tennis::kERROR_NO_JVS);
    ++slCount_;
}

// Also run by the destructor, so the root's pad pointers must then be null or still point to live
// pads.
void padManager::finish() {
    eachPad([](pad& p, int) { p.finish(); });
}
