// The bundle through which the system test menus reach the cabinet's
// system-data records (each wrapper points at a record the arcade manager
// owns), the operating-system facts and the JVS blocks of the input tests.
#pragma once

#include <cstdint>

#include "cabinet/amBackup.h"
#include "cabinet/amJvs.h"
#include "cabinet/amSysData.h"

class TCL_STATIC_INFO {
public:
    TCL_STATIC_INFO();
    explicit TCL_STATIC_INFO(AM_SYSDATAwH_STATIC* record);
    ~TCL_STATIC_INFO();
    int32_t Load();
    void Save();

    AM_SYSDATAwH_STATIC* m_pRecord;
    static TCL_STATIC_INFO* m_this;
};

class TCL_OS_INFO {
public:
    TCL_OS_INFO();
    ~TCL_OS_INFO();
    // 1 when every fact was read; 0 at the first step that failed, which
    // leaves that fact and the later ones empty.
    int32_t Load();

    char m_KernelRelease[24];
    int32_t m_MemorySize;      // MiB
    int32_t m_StorageSize;     // MiB
    char m_StorageModel[64];
    char m_GraphicsDeviceId[64];
    char m_SoundBoard[64];
    static TCL_OS_INFO* m_this;
};

class TCL_NETWORK_TYPE {
public:
    TCL_NETWORK_TYPE();
    explicit TCL_NETWORK_TYPE(AM_SYSDATAwH_NETWORK_TYPE* record);
    ~TCL_NETWORK_TYPE();
    int32_t Load();
    int32_t Save();

    AM_SYSDATAwH_NETWORK_TYPE* m_pRecord;
    static TCL_NETWORK_TYPE* m_this;
};

class TCL_NETWORK_CONFIG {
public:
    explicit TCL_NETWORK_CONFIG(int device);
    TCL_NETWORK_CONFIG(int device, AM_SYSDATAwH_NETWORK* record);
    ~TCL_NETWORK_CONFIG();
    int32_t Load();
    int32_t Save();
    int SelectDevice(int device);

    int m_Device;
    const AM_BACKUP_RECORD* m_pDescriptor;
    AM_SYSDATAwH_NETWORK* m_pRecord;
    static TCL_NETWORK_CONFIG* m_this;
};

class TCL_CREDIT_CONFIG {
public:
    TCL_CREDIT_CONFIG();
    explicit TCL_CREDIT_CONFIG(AM_SYSDATAwH_CREDIT* record);
    ~TCL_CREDIT_CONFIG();
    int32_t Load();
    // Takes the credit library's live records and counters into the backup
    // record, then writes the credit and the backup record.
    int32_t Save();

    AM_SYSDATAwH_CREDIT* m_pRecord;
    static TCL_CREDIT_CONFIG* m_this;
};

class TCL_BACKUP_INFO {
public:
    TCL_BACKUP_INFO();
    explicit TCL_BACKUP_INFO(AM_SYSDATAwH_BACKUP* record);
    ~TCL_BACKUP_INFO();
    int32_t Load();
    int32_t Save();

    AM_SYSDATAwH_BACKUP* m_pRecord;
    static TCL_BACKUP_INFO* m_this;
};

class TCL_SWITCH_DATA {
public:
    TCL_SWITCH_DATA();
    TCL_SWITCH_DATA(uint8_t* switches, _AM_JVS_NODE_INFO* nodeInfo, AM_JVS_REQ* request, AM_JVS_ACK* answer);
    ~TCL_SWITCH_DATA();

    uint8_t* m_pSwitches;
    _AM_JVS_NODE_INFO* m_pNodeInfo;
    AM_JVS_REQ* m_pRequest;
    AM_JVS_ACK* m_pAnswer;
    static TCL_SWITCH_DATA* m_this;
};

class TCL_JVS_CONTEXT {
public:
    static constexpr uint32_t kNODE_MAX = 31;
    TCL_JVS_CONTEXT();
    ~TCL_JVS_CONTEXT();

    uint32_t m_Word;
    uint32_t m_NodeCount;   // outside data: readers hold it to kNODE_MAX
    _AM_JVS_NODE_INFO m_Node[kNODE_MAX];
    // Each node's last input request and its answer, as the parsers take them.
    const AM_JVS_REQ* m_pRequest[kNODE_MAX];
    const AM_JVS_ACK* m_pAnswer[kNODE_MAX];
    static TCL_JVS_CONTEXT* m_this;
};

class TCL_DATA {
public:
    TCL_DATA();
    TCL_DATA(AM_SYSDATAwH_STATIC* staticRecord, AM_SYSDATAwH_NETWORK_TYPE* networkType, AM_SYSDATAwH_NETWORK* eth0,
             AM_SYSDATAwH_NETWORK* extended, AM_SYSDATAwH_NETWORK* eth1, AM_SYSDATAwH_CREDIT* credit,
             AM_SYSDATAwH_BACKUP* backup);
    TCL_DATA(AM_SYSDATAwH_STATIC* staticRecord, AM_SYSDATAwH_NETWORK_TYPE* networkType, AM_SYSDATAwH_NETWORK* eth0,
             AM_SYSDATAwH_NETWORK* extended, AM_SYSDATAwH_NETWORK* eth1, AM_SYSDATAwH_CREDIT* credit,
             AM_SYSDATAwH_BACKUP* backup, uint8_t* switches, _AM_JVS_NODE_INFO* nodeInfo, AM_JVS_REQ* request,
             AM_JVS_ACK* answer);
    ~TCL_DATA();
    TCL_DATA(const TCL_DATA&) = delete;
    TCL_DATA& operator=(const TCL_DATA&) = delete;

    TCL_STATIC_INFO m_StaticInfo;
    TCL_OS_INFO m_OsInfo;
    TCL_NETWORK_TYPE m_NetworkType;
    TCL_NETWORK_CONFIG m_NetworkConfig0;
    TCL_NETWORK_CONFIG m_NetworkConfig1;
    TCL_NETWORK_CONFIG m_NetworkConfig2;
    TCL_CREDIT_CONFIG m_CreditConfig;
    TCL_BACKUP_INFO m_BackupInfo;
    TCL_SWITCH_DATA m_SwitchData;
    TCL_JVS_CONTEXT m_JvsContext;
    static TCL_DATA* m_this;
};
