/*
 * Plays a movie across the whole window through a helper, whose parameter record is filled in
 * stages: fixed fields at construction, refresh rate in init, bit rate and picture limits in play.
 * init must come first, because without the helper it makes, play returns at once. stop also arms
 * a countdown that only executeInDrawPhase runs down, so draw phases must continue after it.
 */
#include "game/core/Movie.h"

#include "game/core/Sofdec.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "game/sound/Sound.h"
#include "src/system/System.h"

// Both records start zeroed, so a field not set here or later reaches the kit as zero.
SofdecParam::SofdecParam() : init{}, create{} {
    init.word[0] = 1;
    init.word[1] = 1;
    create.ftype = 1;
    create.nfrm_pool = 2;
    create.max_stm = 1;
}

movie::movie() : pParam_(new SofdecParam()) {}

movie::~movie() {
    delete pHelper_;
    delete pParam_;
}

const char* movie::fileFor(long country, bool wide) {
    if (country == 0) return wide ? kFILE_JAPAN_WIDE : kFILE_JAPAN;
    return wide ? kFILE_OTHER_WIDE : kFILE_OTHER;
}

void movie::init(_sSceneManager* manager) {
    pSceneManager_ = manager;
    if (pHelper_ == nullptr) pHelper_ = new SofdecHelper();
    pHelper_->setSceneManager(manager);
    pParam_->init.vhz = tennis::bWide_ ? 60.0f : 59.94f;
    SofdecHelper::initialize(&pParam_->init);
}

void movie::play() {
    if (pHelper_ == nullptr) return;
    const bool wide = tennis::bWide_;
    pParam_->create.max_bps = wide ? 21000000 : 10000000;
    pParam_->create.max_width = wide ? 1360 : 640;
    pParam_->create.max_height = wide ? 768 : 480;
    pHelper_->create(&pParam_->create);
    pHelper_->setDestination(0.0f, 0.0f, 0.0f, static_cast<long>(_sSystem::ulWindowSizeX),
                             static_cast<long>(_sSystem::ulWindowSizeY));
    // Without a game root or backup data the movie plays at volume 0, not 50.
    const bool sound = g_pTennis != nullptr && g_pTennis->pBackup_ != nullptr && g_pTennis->pBackup_->isAdvertise_sound();
    pHelper_->setVolume(sound::calcVol_to_db(sound ? 50 : 0));
    pHelper_->play(fileFor(tennis::getCountry(), wide), 0, 0);
}

void movie::stop() {
    if (pHelper_ != nullptr) pHelper_->stop();
    slStopCount_ = 2;
}

bool movie::isPlaying() const {
    if (pHelper_ == nullptr) return false;
    const long status = pHelper_->getStatus();
    return status == MWPLY_STAT_PREP || status == MWPLY_STAT_PLAYING;
}

// False before init and after finish, since a missing helper does not count as finished.
bool movie::isFinished() const { return !isPlaying() && pHelper_ != nullptr && pHelper_->getEndCount() < 1; }

void movie::executeInDrawPhase() {
    if (pHelper_ == nullptr) return;
    pHelper_->draw();
    // Runs after draw, so the count goes 2, 1, 0 and the last call still draws before destroying.
    if (slStopCount_ >= 1) {
        --slStopCount_;
        if (slStopCount_ == 0) pHelper_->destroy();
    }
}

// The helper goes before the library is terminated; the null pointer lets init build a new one.
void movie::finish() {
    delete pHelper_;
    pHelper_ = nullptr;
    SofdecHelper::terminate();
}
