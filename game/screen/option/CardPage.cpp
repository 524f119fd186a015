/*
 * Drives the card reader through short calls that return at once, so a page can work a card over
 * many frames. The page calls stepReader each frame, then one helper that tests the lock switch,
 * hands over a request or polls its answer, and moves slState_ when the helper allows it. The
 * search leaves its cards in result_, from which prepareWrite takes the ids, so a write needs a
 * finished search first. With no card manager the lock and request helpers answer false and the
 * response helpers an error.
 */
#include "game/screen/option/CardPage.h"

#include <cstring>

#include "game/core/Tennis.h"
#include "game/data/CardManager.h"
#include "sceneframe/Fix.h"

cardManager* usrOpCardPage::cards() const {
    if (pCards_ != nullptr) return pCards_;
    return g_pTennis != nullptr ? g_pTennis->pCardManager_ : nullptr;
}

CSerialManagerToppan* usrOpCardPage::readerJobs() const {
    cardManager* m = cards();
    return m != nullptr ? m->jobs() : nullptr;
}

void usrOpCardPage::stepReader() {
    cardManager* m = cards();
    if (m == nullptr) return;
    m->exec_jvs_output();
    if (CSerialManagerToppan* jobs = m->jobs()) {
        jobs->wrapped_ser_ic_ctrl(slPort_, 1);
        jobs->iccd_ctrl(slPort_);
    }
}

bool usrOpCardPage::readerPresent() const {
    CSerialManagerToppan* jobs = readerJobs();
    return jobs != nullptr && jobs->iccd_check_system(slPort_) != 0;
}

bool usrOpCardPage::cardLocked() const {
    const cardManager* m = cards();
    return m != nullptr && m->isLockCard(slPort_);
}

void usrOpCardPage::setLock(bool on) const { cardManager::m_isJVSLock_[slPort_] = on ? 1 : 0; }

// The count lives in the card manager, one per port, and serves both the lock and the unlock wait,
// hence the clearing on success. A frame in the other position leaves it unchanged, so counted
// frames need not be consecutive. The eighth counted frame gives true: 7 is still within
// kLOCK_FRAMES, 8 is not.
bool usrOpCardPage::lockWaited(bool locked) const {
    cardManager* m = cards();
    if (m == nullptr) return false;
    int32_t& counter = m->lockCounter(slPort_);
    if (cardLocked() == locked) ++counter;
    if (counter <= kLOCK_FRAMES) return false;
    counter = 0;
    return true;
}

bool usrOpCardPage::lockCardIn() {
    if (!readerPresent()) return false;
    clearRequests();
    if (!cardLocked()) return false;
    setLock(true);
    return true;
}

// An answer of 0 changes nothing, so the page stays in its state and polls again next frame.
void usrOpCardPage::onJob(int32_t r, int32_t done, int32_t unlockWait) {
    if (r == 1) {
        slState_ = done;
    } else if (r < 0) {
        release(unlockWait);
    }
}

void usrOpCardPage::release(int32_t unlockWait) {
    setLock(false);
    slState_ = unlockWait;
}

void usrOpCardPage::resetLock() {
    slState_ = 0;
    slPort_ = 0;
    // slPort_ is set first because setLock uses it as its index.
    setLock(false);
    // The counter outlives the page; a count left from an earlier visit would shorten the next
    // wait.
    if (cardManager* m = cards()) m->lockCounter(slPort_) = 0;
}

void usrOpCardPage::clearRequests() {
    CSerialManagerCommon::iccd_reset_search_req(&searchReq_);
    CSerialManagerCommon::iccd_reset_write_req(&writeReq_);
}

bool usrOpCardPage::requestSearch() {
    searchReq_.maxCards = 2;
    searchReq_.bytes = 1920;
    searchReq_.anyCard = 1;
    CSerialManagerToppan* jobs = readerJobs();
    // Only an answer of 1 means the job was taken. On false the caller keeps its state and asks
    // again next frame.
    return jobs != nullptr && jobs->iccd_request_search(slPort_, &searchReq_) == 1;
}

void usrOpCardPage::prepareWrite() {
    CSerialManagerCommon::iccd_reset_write_req(&writeReq_);
    writeReq_.areas = result_.count;
    // Both slots are filled whatever the count; areas carries the number found. The zeroed data is
    // what the cleaner sends as it stands.
    for (int32_t k = 0; k < 2; ++k) {
        IccdWriteArea& area = writeReq_.area(k);
        std::memcpy(area.id, result_.card(k).id, sizeof(area.id));
        area.length = 1920;
        std::memset(area.data, 0, sizeof(area.data));
    }
}

bool usrOpCardPage::requestWrite() {
    CSerialManagerToppan* jobs = readerJobs();
    return jobs != nullptr && jobs->iccd_request_write(slPort_, &writeReq_) == 1;
}

int32_t usrOpCardPage::searchResponse() {
    CSerialManagerToppan* jobs = readerJobs();
    return jobs != nullptr ? jobs->iccd_response_search(slPort_, &result_) : CSerialManagerCommon::ICCD_RESULT_ERROR;
}

int32_t usrOpCardPage::writeResponse() const {
    CSerialManagerToppan* jobs = readerJobs();
    return jobs != nullptr ? jobs->iccd_response_write(slPort_) : CSerialManagerCommon::ICCD_RESULT_ERROR;
}

void usrOpCardPage::drawStatus(const char* stateName) const {
    KScene::Fix::put(0, 4, 4, "%s", stateName);
    KScene::Fix::put(0, 6, 2, "SYSTEM is %d", readerPresent() ? 1 : 0);
    KScene::Fix::put(0, 8, "SIZE OF WRITTEN BYTE : %d",
                     static_cast<int>(CSerialManagerCommon::m_iccd_write_info[0].offset));
}
