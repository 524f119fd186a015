// A fresh emulated cabinet with its arcade manager started and a wall time
// of Tuesday 2024-01-02 12:00:00 (UTC as local time), for the game's backup.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "cabinet/amBackup.h"
#include "cabinet/amSysData.h"
#include "game/data/Backup.h"
#include "src/system/ArcadeBackup.h"
#include "src/system/ArcadeManager.h"
#include "tests/cabinet/EmuFixture.h"
#include "tests/game/data/BackupRecords.h"
#include "tests/support/WallTime.h"

namespace backuptest {

using testsupport::epochOf;

class BackupFixture : public cabinettest::EmuFixture {
protected:
    void SetUp() override {
        EmuFixture::SetUp();
        startCabinet();
        setWall(2024, 1, 2, 12, 0, 0);
    }

    void TearDown() override {
        amBackupDebugLevel = 0;
        amSysDataDebugLevel = 0;
        backup::ucLed_ = 0;
        backup::slGraphic_board_ = -1;
        arcade::_sArcadeBackup::terminate();
        arcade::_sArcadeManager::terminate();
        EmuFixture::TearDown();
    }

    void startCabinet() {
        arcade::_sArcadeManager::initialize();
        ASSERT_TRUE(arcade::_sArcadeManager::_bBaseBDAvailable);
    }

    // Power off and on: the state directory is opened anew.
    void reopenCabinet() {
        arcade::_sArcadeManager::terminate();
        cabinet_.close();
        ASSERT_TRUE(cabinet_.open(stateDir_.c_str()));
        startCabinet();
    }

    void setWall(int year, int month, int day, int hour, int minute, int second) {
        cabinet_.clock().setWallTime(epochOf(year, month, day, hour, minute, second));
    }

    // A started backup of the given program.
    static std::unique_ptr<backup> start(backup::PROGRAM_KIND program = backup::kPROGRAM_GAME) {
        auto b = std::make_unique<backup>(program);
        b->init();
        return b;
    }

    // Cabinet time passes; the game's frame step counts it.
    void pass(backup& b, uint64_t us) {
        cabinet_.clock().advanceUs(us);
        b.exec();
    }

    uint8_t* sram() { return board().sram(); }
    uint8_t* rom() { return cabinet_.eeprom().bytes(); }
};

}  // namespace backuptest
