/*
 * Runs the service menu as a viewer application on the cabinet. The start steps set up the cabinet
 * layers first and make the application with its card manager after that. A frame then goes from
 * the JVS answers through the menu's draw and tick to the card outputs and the JVS requests. The
 * card manager belongs to the application object, while the rest of the menu reaches it through a
 * global pointer that may be null.
 */
#include "servicemenu/shell/Qx4TestMain.h"

#include "cabinet/amBackup.h"
#include "cabinet/amSysData.h"
#include "servicemenu/card/CardManager.h"
#include "servicemenu/shell/TclSystem.h"
#include "src/scene/SceneManager.h"
#include "src/system/ArcadeManager.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/InterfaceJvsManager.h"

qx4_testmain* g_pTestmode = nullptr;

namespace {

constexpr int32_t kCabinetDebugLevel = 3;

}  // namespace

void qx4_testmain::initialize() {
    TclSystem::initialize();
    if (pSceneManager != nullptr)
        pSceneManager->setViewportClearMode(true, false, _sSerial::_sColor8{kClearColor});
}

void qx4_testmain::draw() {
    _sInterfaceJvs::executeAck();
    arcade::_sArcadeManager::execute();
    // May end the engine, and with it this object: nothing below touches it.
    TclSystem::OnDisplay();
    // Goes through the global, not m_pCardManager: if the tick above ended the engine, this object
    // is gone and its members can't be read.
    if (cardManager* cards = ref_pCardManager) {
        cards->reset_count_jvs_output();
        cards->exec_jvs_output();
    }
    _sInterfaceJvs::executeReq();
}

void qx4_testmain::terminate() {
    // Cleared before the delete, so that code testing the global finds null and not a freed
    // manager.
    ref_pCardManager = nullptr;
    delete m_pCardManager;
    m_pCardManager = nullptr;
    TclSystem::terminate();
    // Without the boot loader's folder there is no marker; nothing to say.
    arcade::_sArcadeManager::touchFile(qx4program::kMarker);
}

namespace qx4program {

void startCabinet() {
    amBackupDebugLevel = kCabinetDebugLevel;
    amSysDataDebugLevel = kCabinetDebugLevel;
    arcade::_sArcadeManager::initialize();
    _sInterfaceJvsManager::_bUseCredit = false;
    _sInterfaceJvs::initialize();
    // Read after initialize(). A count other than 2 leaves port 1 without this mapping.
    if (_sInterfaceJvsManager::_nDetectNodes == 2) {
        _sInterfaceJvs::selectDevice(_sInterfaceJvs::PORT_1, _sInterfaceJvs::DEVICE_1, _sInterfaceJvs::MAPPING_1,
                                     _sInterfaceJvsManager::NODE_1, _sInterfaceJvsManager::PLAYER_0);
    }
}

void createApplication() {
    g_pTestmode = new qx4_testmain();
    g_pTestmode->m_pCardManager = new cardManager();
    ref_pCardManager = g_pTestmode->m_pCardManager;
}

void terminate() {
    if (g_pTestmode != nullptr) {
        g_pTestmode->terminateViewer();
        delete g_pTestmode;
        g_pTestmode = nullptr;
    }
    _sInterfaceJvs::terminate();
}

}  // namespace qx4program
