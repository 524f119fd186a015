/*
 * Reads a card, lets its record be edited and writes it back, as a state machine that takes one
 * step a frame. exec steps the reader first, then reads the menu input, and step acts on both.
 * record_ carries the decoded data between reading and writing; for the editor it is copied to the
 * side's card and player slot 0, and back when editing ends. Each card, written or not, passes
 * through the unlock wait before STANDBY takes another.
 */
#include "game/screen/option/CardEditLoop.h"

#include <cstring>

#include "game/core/Tennis.h"
#include "game/data/CardManager.h"
#include "game/player/Player.h"
#include "sceneframe/Fix.h"
#include "src/system/Interface.h"

namespace {

constexpr int32_t kMENU_ROW[usrCardEditLoop::kMENU_LINES] = {14, 15, 18};
constexpr const char* kMENU_TEXT[usrCardEditLoop::kMENU_LINES] = {"EDIT", "WRITE", "EXIT"};
// Fewer non-zero bytes than this: a blank card.
constexpr uint32_t kBLANK_BELOW = 10;
// Lies outside the tags that read_judge_card_data singles out (-16 to -1, 0, and 1 to 10), so a
// tag still at this default does not get the card refused.
constexpr int32_t kNEW_TAG7 = 199;

player* slotPlayer() {
    return g_pTennis != nullptr && g_pTennis->pPlayer_ != nullptr ? g_pTennis->pPlayer_[0] : nullptr;
}

}  // namespace

// draw indexes this by slState_, so the order must follow the state enum exactly.
const char* const usrCardEditLoop::astrState_[kCARD_EDIT_EXEC_STATES] = {
    "kCARD_EDIT_EXEC_STANDBY",    "kCARD_EDIT_EXEC_LOCK_WAIT",   "kCARD_EDIT_EXEC_READ_INIT",
    "kCARD_EDIT_EXEC_READ_EXEC",  "kCARD_EDIT_EXEC_READ_DONE",   "kCARD_EDIT_EXEC_READ_JUDGE",
    "kCARD_EDIT_EXEC_SELECT",     "kCARD_EDIT_EXEC_EDIT_INIT",   "kCARD_EDIT_EXEC_EDIT_EXEC",
    "kCARD_EDIT_EXEC_EDIT_DONE",  "kCARD_EDIT_EXEC_WRITE_INIT",  "kCARD_EDIT_EXEC_WRITE_EXEC",
    "kCARD_EDIT_EXEC_WRITE_DONE", "kCARD_EDIT_EXEC_UNLOCK_WAIT",
};

usrCardEditLoop::usrCardEditLoop(mtrLoopManager* pages) : usrOpCardPage(pages) { slCursor_ = kMENU_EXIT; }

usrCardEditLoop::~usrCardEditLoop() { finish(); }

void usrCardEditLoop::init() {
    resetMenu(kMENU_EXIT);
    resetLock();
    bEdit_mode_ = bWrite_mode_ = 0;
    // Frees an editor left from an earlier init that had no finish after it.
    delete pEditor_;
    pEditor_ = new card_edit_player();
}

void usrCardEditLoop::finish() {
    slState_ = 0;
    slInput_ = kINPUT_NONE;
    slPort_ = 0;
    bEdit_mode_ = bWrite_mode_ = 0;
    delete pEditor_;
    pEditor_ = nullptr;
}

int32_t usrCardEditLoop::getCursorLine() const {
    return slCursor_ >= 0 && slCursor_ < kMENU_LINES ? kMENU_ROW[slCursor_] : kMENU_ROW[kMENU_EXIT];
}

void usrCardEditLoop::exec() {
    if (g_pTennis != nullptr) g_pTennis->procCamera();
    stepReader();
    if (bDecided_ != 0) {
        // STANDBY is not stepped while leaving: a card put in now stays
        // unlocked.
        if (isLeaving()) requestPage(0);
    } else {
        menu();
        // EXIT leaves the page only in STANDBY, when no card is held. In SELECT the same push goes
        // to step and gives the card back instead.
        if (slInput_ == kINPUT_PUSH && bEdit_mode_ == 0 && bWrite_mode_ == 0 && slCursor_ == kMENU_EXIT &&
            slState_ == kCARD_EDIT_EXEC_STANDBY) {
            decide(false);
        } else {
            step();
            // step may have changed the state or a mode, so the cursor is forced again before it
            // is drawn.
            forceCursor();
        }
    }
    draw();
    countFrame();
}

void usrCardEditLoop::menu() {
    slInput_ = decodeInput();
    // Any input restarts the delay that select counts after EDIT or WRITE was taken.
    if (slInput_ != kINPUT_NONE) slBlink_ = 0;
    if (slInput_ == kINPUT_UP || slInput_ == kINPUT_DOWN)
        slCursor_ = wrapStep(slCursor_, slInput_ == kINPUT_UP ? -1 : 1, kMENU_LINES);
    forceCursor();
}

// The cursor moves freely only in SELECT with no mode on. Later tests win over earlier ones, so a
// mode holds its own row, and no other row can be pushed until that mode ends.
void usrCardEditLoop::forceCursor() {
    if (slState_ != kCARD_EDIT_EXEC_SELECT) slCursor_ = kMENU_EXIT;
    if (bEdit_mode_ != 0) slCursor_ = kMENU_EDIT;
    if (bWrite_mode_ != 0) slCursor_ = kMENU_WRITE;
}

void usrCardEditLoop::step() {
    const bool push = slInput_ == kINPUT_PUSH;
    switch (slState_) {
    case kCARD_EDIT_EXEC_STANDBY:
        if (lockCardIn()) slState_ = kCARD_EDIT_EXEC_LOCK_WAIT;
        break;
    case kCARD_EDIT_EXEC_LOCK_WAIT:
        if (lockWaited(true)) slState_ = kCARD_EDIT_EXEC_READ_INIT;
        break;
    case kCARD_EDIT_EXEC_READ_INIT:
        // Without a reader the state stays and tries again on the next frame.
        if (!readerPresent()) break;
        // Nothing of the previous card may remain: a blank card returns from the judge before any
        // decoding, and so relies on this cleared record.
        std::memset(aucImage_, 0, sizeof(aucImage_));
        std::memset(&record_, 0, sizeof(record_));
        slTag7_ = kNEW_TAG7;
        if (requestSearch()) slState_ = kCARD_EDIT_EXEC_READ_EXEC;
        break;
    case kCARD_EDIT_EXEC_READ_EXEC:
        onJob(searchResponse(), kCARD_EDIT_EXEC_READ_DONE, kCARD_EDIT_EXEC_UNLOCK_WAIT);
        break;
    case kCARD_EDIT_EXEC_READ_DONE:
        // Exactly one card in the field.
        if (result_.count == 0 || result_.count == 2) release(kCARD_EDIT_EXEC_UNLOCK_WAIT);
        else slState_ = kCARD_EDIT_EXEC_READ_JUDGE;
        break;
    case kCARD_EDIT_EXEC_READ_JUDGE: {
        const int32_t j = read_judge_card_data(slPort_, 0);
        bEdit_mode_ = bWrite_mode_ = 0;
        // 1 to 3 are the usable cards: blank, tag 1 to 10, or any other accepted tag. With 4 to 6
        // the card is released without reaching the menu.
        if (j >= 1 && j <= 3) slState_ = kCARD_EDIT_EXEC_SELECT;
        else release(kCARD_EDIT_EXEC_UNLOCK_WAIT);
        break;
    }
    case kCARD_EDIT_EXEC_SELECT: select(); break;
    case kCARD_EDIT_EXEC_EDIT_INIT:
        toCardsAndPlayer();
        if (pEditor_ != nullptr) pEditor_->init();
        slState_ = kCARD_EDIT_EXEC_EDIT_EXEC;
        break;
    case kCARD_EDIT_EXEC_EDIT_EXEC:
        if (pEditor_ != nullptr) pEditor_->exec();
        if (push) {
            fromPlayerAndCards();
            // Kept apart from record_, which the next card's reading clears.
            saved_ = record_;
            slState_ = kCARD_EDIT_EXEC_EDIT_DONE;
        }
        break;
    case kCARD_EDIT_EXEC_EDIT_DONE:
        // The edit mode is still on when this state begins. A further push on EDIT turns it off,
        // and only then does the delay back to SELECT start to count.
        if (bEdit_mode_ != 0) {
            if (push && slCursor_ == kMENU_EDIT) {
                bEdit_mode_ = 0;
                slBlink_ = 0;
            }
        } else if (++slBlink_ > kLEAVE_BLINK) {
            slState_ = kCARD_EDIT_EXEC_SELECT;
        }
        break;
    case kCARD_EDIT_EXEC_WRITE_INIT:
        if (!readerPresent()) break;
        prepareWrite();
        // With the button held, the last edited record is written in place of the one just read.
        // As saved_ outlasts a change of card, this can copy one card's record to another; the tag
        // stays that of the present card.
        if (_sInterface::checkStsOn(_sInterface::PORT_0, kSAVED_RECORD_BUTTON)) record_ = saved_;
        write_judge_card_data(slPort_, 0, false);
        // The whole image goes to area 0, and area 1 is given nothing to write.
        writeReq_.area(0).length = card::kIMAGE_SIZE;
        writeReq_.area(1).length = 0;
        if (requestWrite()) slState_ = kCARD_EDIT_EXEC_WRITE_EXEC;
        break;
    case kCARD_EDIT_EXEC_WRITE_EXEC:
        onJob(writeResponse(), kCARD_EDIT_EXEC_WRITE_DONE, kCARD_EDIT_EXEC_UNLOCK_WAIT);
        break;
    case kCARD_EDIT_EXEC_WRITE_DONE: release(kCARD_EDIT_EXEC_UNLOCK_WAIT); break;
    case kCARD_EDIT_EXEC_UNLOCK_WAIT:
        if (!lockWaited(false)) break;
        // The write mode lasts until the unlock wait is over, which keeps the cursor on WRITE
        // through the whole write.
        if (bWrite_mode_ != 0) {
            bWrite_mode_ = 0;
            slCursor_ = kMENU_EXIT;
        }
        slState_ = kCARD_EDIT_EXEC_STANDBY;
        break;
    default: slState_ = kCARD_EDIT_EXEC_STANDBY; break;
    }
}

// EDIT or WRITE take a push and go on 30 frames later; EXIT gives the card
// back unwritten.
void usrCardEditLoop::select() {
    if (slInput_ == kINPUT_PUSH) {
        if (slCursor_ == kMENU_EDIT && bEdit_mode_ == 0) {
            bEdit_mode_ = 1;
            slBlink_ = 0;
        } else if (slCursor_ == kMENU_WRITE && bWrite_mode_ == 0) {
            bWrite_mode_ = 1;
            slBlink_ = 0;
        } else if (slCursor_ == kMENU_EXIT) {
            // Skips the write states and shares only their release of the card.
            slState_ = kCARD_EDIT_EXEC_WRITE_DONE;
        }
        return;
    }
    if (bEdit_mode_ != 0 && ++slBlink_ > kLEAVE_BLINK) slState_ = kCARD_EDIT_EXEC_EDIT_INIT;
    else if (bWrite_mode_ != 0 && ++slBlink_ > kLEAVE_BLINK) slState_ = kCARD_EDIT_EXEC_WRITE_INIT;
}

void usrCardEditLoop::toCardsAndPlayer() {
    card* side = g_pTennis != nullptr ? g_pTennis->pCard_[slPort_] : nullptr;
    if (side == nullptr) return;
    side->data = record_;
    if (player* p = slotPlayer()) p->card_data = side->data;
}

// Takes the edits from the player to the side's card first and then to record_. Without a player
// the side's own data is used; without a side card record_ stays as it was.
void usrCardEditLoop::fromPlayerAndCards() {
    card* side = g_pTennis != nullptr ? g_pTennis->pCard_[slPort_] : nullptr;
    if (side == nullptr) return;
    if (const player* p = slotPlayer()) side->data = p->card_data;
    record_ = side->data;
}

bool usrCardEditLoop::isGameCard(long /*port*/, long area) const {
    return isGameCardHeader(result_, static_cast<int32_t>(area), true);
}

// Sorts the card into 1 blank, 2 tag 1 to 10, 3 other tags, 4 tag -16 to -1, 5 tag 0, and 6 for no
// game card, no card manager or a zero format.
int32_t usrCardEditLoop::read_judge_card_data(long port, long area) {
    if (!isGameCard(port, area)) return 6;
    const IccdSearchCard& found = result_.card(static_cast<int32_t>(area));
    std::memcpy(aucImage_, found.data, sizeof(aucImage_));
    uint32_t nonZero = 0;
    for (uint8_t b : aucImage_) nonZero += b != 0;
    // Counted on the raw bytes, before decoding: 9 non-zero bytes make a blank card, 10 are
    // decoded.
    if (nonZero < kBLANK_BELOW) {
        slTag7_ = kNEW_TAG7;
        return 1;
    }
    cardManager* m = cards();
    if (m == nullptr) return 6;
    m->cardCipher(static_cast<int32_t>(port), found.header.serial)
        .decode(aucImage_, aucImage_, card::kCIPHER_SIZE, card::kIMAGE_SIZE);
    // The bytes past the ciphered part are cleared so that the tag decoding finds only zeros
    // there.
    std::memset(aucImage_ + card::kCIPHER_SIZE, 0, card::kIMAGE_SIZE - card::kCIPHER_SIZE);
    decode_card_data_tag();
    int32_t r = 3;
    if (slTag7_ == 0) r = 5;
    else if (slTag7_ >= -16 && slTag7_ <= -1) r = 4;
    else if (slTag7_ >= 1 && slTag7_ <= 10) r = 2;
    // Comes last because it overrides the tag: tag 5 with format 0 gives 6, not 2.
    if (record_.slFormat == 0) r = 6;
    return r;
}

// Builds area data from record_ and slTag7_. It returns 6 before touching the image or the request
// when the card or the manager is not there.
int32_t usrCardEditLoop::write_judge_card_data(long port, long area, bool half) {
    if (!isGameCard(port, area)) return 6;
    cardManager* m = cards();
    if (m == nullptr) return 6;
    const IccdSearchCard& found = result_.card(static_cast<int32_t>(area));
    CSerialDataConvert& cipher = m->cardCipher(static_cast<int32_t>(port), found.header.serial);
    IccdWriteArea& out = writeReq_.area(static_cast<int32_t>(area));
    std::memset(aucImage_, 0, sizeof(aucImage_));
    std::memset(out.data, 0, sizeof(out.data));
    encode_card_data_tag(half);
    std::memcpy(out.data, aucImage_, sizeof(out.data));
    // Encoded in the request's own buffer, so aucImage_ keeps the plain image.
    cipher.encode(out.data, out.data, card::kCIPHER_SIZE, sizeof(out.data));
    std::memset(out.data + card::kCIPHER_SIZE, 0, card::kIMAGE_SIZE - card::kCIPHER_SIZE);
    return 3;
}

void usrCardEditLoop::decode_card_data_tag() { decode_card_tags(aucImage_, &record_, nullptr, &slTag7_); }

void usrCardEditLoop::encode_card_data_tag(bool half) { encode_card_tags(record_, nullptr, slTag7_, aucImage_, half); }

void usrCardEditLoop::draw() {
    KScene::Fix::put(20, 3, "[ EDIT CARD DATA : ONLY PORT0 ]");
    if (bEdit_mode_ != 0) KScene::Fix::put(28, 4, "[ EDIT-MODE ]");
    else if (bWrite_mode_ != 0) KScene::Fix::put(28, 4, "[ WRITE-MODE ]");
    for (int32_t i = 0; i < kMENU_LINES; ++i) KScene::Fix::put(2, kMENU_ROW[i], "%s", kMENU_TEXT[i]);
    drawStatus(astrState_[slState_]);
    if (slState_ == kCARD_EDIT_EXEC_EDIT_EXEC && pEditor_ != nullptr) pEditor_->draw();
    drawCursor(0, getCursorLine());
}
