/*
 * Gives the service menu one place to reach the cabinet's backup records, the switch data and
 * facts about the operating system. Each wrapper holds a pointer to a record it does not free,
 * moves the data with Load and Save, and publishes itself in a static m_this that pages look up.
 * TCL_DATA builds the wrappers together from the records it is given. The operating-system facts
 * are read from /proc and lspci as soon as their object is constructed.
 */
#include "servicemenu/pages/TclData.h"

#include <cstring>
#include <string>

#include "cabinet/amCredit.h"
#include "device/shell/Runner.h"
#include "servicemenu/pages/TclOsFacts.h"

// Null until a constructor runs. The last object built is the one found here, and a destructor
// sets it back to null, so users have to test it first.
TCL_STATIC_INFO* TCL_STATIC_INFO::m_this = nullptr;
TCL_OS_INFO* TCL_OS_INFO::m_this = nullptr;
TCL_NETWORK_TYPE* TCL_NETWORK_TYPE::m_this = nullptr;
TCL_NETWORK_CONFIG* TCL_NETWORK_CONFIG::m_this = nullptr;
TCL_CREDIT_CONFIG* TCL_CREDIT_CONFIG::m_this = nullptr;
TCL_BACKUP_INFO* TCL_BACKUP_INFO::m_this = nullptr;
TCL_SWITCH_DATA* TCL_SWITCH_DATA::m_this = nullptr;
TCL_JVS_CONTEXT* TCL_JVS_CONTEXT::m_this = nullptr;
TCL_DATA* TCL_DATA::m_this = nullptr;

// ---- record wrappers ------------------------------------------------------------
// Without a record the backup API refuses the null pointer (-11).

TCL_STATIC_INFO::TCL_STATIC_INFO() : m_pRecord(nullptr) { m_this = this; }
TCL_STATIC_INFO::TCL_STATIC_INFO(AM_SYSDATAwH_STATIC* record) : m_pRecord(record) { m_this = this; }
TCL_STATIC_INFO::~TCL_STATIC_INFO() { m_this = nullptr; }
// Source first, destination second: Load goes from the stored record to memory, and Save names the
// same two the other way round.
int32_t TCL_STATIC_INFO::Load() { return amBackupRecordReadDup(amSysDataRecord_Static, m_pRecord); }
void TCL_STATIC_INFO::Save() { amBackupRecordWriteDup(m_pRecord, amSysDataRecord_Static); }

TCL_NETWORK_TYPE::TCL_NETWORK_TYPE() : m_pRecord(nullptr) { m_this = this; }
TCL_NETWORK_TYPE::TCL_NETWORK_TYPE(AM_SYSDATAwH_NETWORK_TYPE* record) : m_pRecord(record) { m_this = this; }
TCL_NETWORK_TYPE::~TCL_NETWORK_TYPE() { m_this = nullptr; }
int32_t TCL_NETWORK_TYPE::Load() { return amBackupRecordReadDup(amSysDataRecord_NetworkType, m_pRecord); }
int32_t TCL_NETWORK_TYPE::Save() { return amBackupRecordWriteDup(m_pRecord, amSysDataRecord_NetworkType); }

TCL_NETWORK_CONFIG::TCL_NETWORK_CONFIG(int device) : TCL_NETWORK_CONFIG(device, nullptr) {}
TCL_NETWORK_CONFIG::TCL_NETWORK_CONFIG(int device, AM_SYSDATAwH_NETWORK* record)
    : m_Device(device), m_pDescriptor(nullptr), m_pRecord(record) {
    // Sets the descriptor before the object is published, so that Load and Save never run with the
    // null from the initialiser.
    SelectDevice(device);
    m_this = this;
}
TCL_NETWORK_CONFIG::~TCL_NETWORK_CONFIG() { m_this = nullptr; }
int32_t TCL_NETWORK_CONFIG::Load() { return amBackupRecordReadDup(m_pDescriptor, m_pRecord); }
int32_t TCL_NETWORK_CONFIG::Save() { return amBackupRecordWriteDup(m_pRecord, m_pDescriptor); }
// Device 0 selects the Eth0 record and any other number Eth1. The argument is returned as it came,
// and m_Device is not changed.
int TCL_NETWORK_CONFIG::SelectDevice(int device) {
    m_pDescriptor = device == 0 ? amSysDataRecord_Eth0 : amSysDataRecord_Eth1;
    return device;
}

TCL_CREDIT_CONFIG::TCL_CREDIT_CONFIG() : m_pRecord(nullptr) { m_this = this; }
TCL_CREDIT_CONFIG::TCL_CREDIT_CONFIG(AM_SYSDATAwH_CREDIT* record) : m_pRecord(record) { m_this = this; }
TCL_CREDIT_CONFIG::~TCL_CREDIT_CONFIG() { m_this = nullptr; }
int32_t TCL_CREDIT_CONFIG::Load() { return amBackupRecordReadDup(amSysDataRecord_Credit, m_pRecord); }
// Writes two records, credit and backup, because the credit library's data and bookkeeping live in
// the backup record. The library calls come first, so the backup is stored as they leave it.
int32_t TCL_CREDIT_CONFIG::Save() {
    AM_SYSDATAwH_BACKUP* backup = TCL_DATA::m_this ? TCL_DATA::m_this->m_BackupInfo.m_pRecord : nullptr;
    if (backup) {
        amCreditLoadData(backup->m_CreditData);
        amCreditIsModified(1);
        amCreditLoadBookkeeping(&backup->m_Bookkeeping);
        amCreditIsModified(2);
    }
    amBackupRecordWriteDup(m_pRecord, amSysDataRecord_Credit);
    // The return value covers the backup write only. Without a backup record it is the refusal
    // noted above, even when the credit record was written.
    return amBackupRecordWriteDup(backup, amSysDataRecord_Backup);
}

TCL_BACKUP_INFO::TCL_BACKUP_INFO() : m_pRecord(nullptr) { m_this = this; }
TCL_BACKUP_INFO::TCL_BACKUP_INFO(AM_SYSDATAwH_BACKUP* record) : m_pRecord(record) { m_this = this; }
TCL_BACKUP_INFO::~TCL_BACKUP_INFO() { m_this = nullptr; }
int32_t TCL_BACKUP_INFO::Load() { return amBackupRecordReadDup(amSysDataRecord_Backup, m_pRecord); }
int32_t TCL_BACKUP_INFO::Save() { return amBackupRecordWriteDup(m_pRecord, amSysDataRecord_Backup); }

TCL_SWITCH_DATA::TCL_SWITCH_DATA() : m_pSwitches(nullptr), m_pNodeInfo(nullptr), m_pRequest(nullptr), m_pAnswer(nullptr) {
    m_this = this;
}
TCL_SWITCH_DATA::TCL_SWITCH_DATA(uint8_t* switches, _AM_JVS_NODE_INFO* nodeInfo, AM_JVS_REQ* request,
                                 AM_JVS_ACK* answer)
    : m_pSwitches(switches), m_pNodeInfo(nodeInfo), m_pRequest(request), m_pAnswer(answer) {
    m_this = this;
}
TCL_SWITCH_DATA::~TCL_SWITCH_DATA() { m_this = nullptr; }

TCL_JVS_CONTEXT::TCL_JVS_CONTEXT() : m_Word(0), m_NodeCount(0), m_Node{}, m_pRequest{}, m_pAnswer{} { m_this = this; }
TCL_JVS_CONTEXT::~TCL_JVS_CONTEXT() { m_this = nullptr; }

// ---- operating-system facts -----------------------------------------------------

namespace {

// The array size is deduced from the field, so the copy cannot overrun it. Longer text is cut to N
// - 1 characters and always ends in a zero; a 17-byte field keeps 16.
template <size_t N>
void setText(char (&field)[N], const std::string& text) {
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// A system file through the command runner; false when it does not open.
bool readSystemFile(const char* path, std::string* text, uint32_t capacity) {
    std::string buffer(capacity, '\0');
    int32_t n = device::runner().readFile(path, buffer.data(), capacity);
    if (n < 0) return false;
    // Cuts off the unused zeros after the bytes read. On failure the function has already
    // returned, and the caller's text is untouched.
    buffer.resize(uint32_t(n));
    *text = std::move(buffer);
    return true;
}

constexpr uint32_t kTableCapacity = 65536;

}  // namespace

TCL_OS_INFO::TCL_OS_INFO()
    : m_KernelRelease{}, m_MemorySize(0), m_StorageSize(0), m_StorageModel{}, m_GraphicsDeviceId{}, m_SoundBoard{} {
    m_this = this;
    // The members are zeroed first, so facts that Load does not reach read as 0 or an empty
    // string.
    Load();
}

TCL_OS_INFO::~TCL_OS_INFO() { m_this = nullptr; }

// Stops at the first source that fails and returns 0. Facts read before that are kept and those
// after it are left as they were, so a missing /proc/pci also leaves out the sound board and the
// storage facts.
int32_t TCL_OS_INFO::Load() {
    std::string text;
    if (!readSystemFile("/proc/sys/kernel/osrelease", &text, 17)) return 0;
    setText(m_KernelRelease, tclos::readText(text, 16));

    if (!readSystemFile("/proc/meminfo", &text, kTableCapacity)) return 0;
    // /proc/meminfo counts in kB, so this gives whole megabytes, rounded down: 515000 / 1024 is
    // 502.
    m_MemorySize = tclos::leadingDecimal(tclos::memTotalLines(text), 32) / 1024;

    if (!readSystemFile("/proc/pci", &text, kTableCapacity)) return 0;
    setText(m_GraphicsDeviceId, tclos::readText(tclos::graphicsDeviceLine(text), 64));

    static const char* const kLspci[] = {"/sbin/lspci", nullptr};
    std::string list(kTableCapacity, '\0');
    if (device::runner().run(kLspci, list.data(), kTableCapacity) < 0) return 0;
    // Trims the buffer to the text the command printed. A std::string keeps a terminator behind
    // its last character, so strlen stops even when the output fills it.
    list.resize(std::strlen(list.c_str()));
    setText(m_SoundBoard, tclos::soundBoard(list));

    if (!readSystemFile("/proc/ide/hdb/capacity", &text, 33)) return 0;
    // The capacity is in sectors of 512 bytes, 2048 to a megabyte: 78165360 sectors give 38166.
    m_StorageSize = tclos::leadingDecimal(text, 32) / 2048;

    if (!readSystemFile("/proc/ide/hdb/model", &text, 65)) return 0;
    setText(m_StorageModel, tclos::readText(text, 64));
    return 1;
}

// ---- the bundle -----------------------------------------------------------------

TCL_DATA::TCL_DATA() : m_NetworkConfig0(0), m_NetworkConfig1(1), m_NetworkConfig2(2) { m_this = this; }

// This form leaves the switch data with null pointers; the longer one below fills them in.
TCL_DATA::TCL_DATA(AM_SYSDATAwH_STATIC* staticRecord, AM_SYSDATAwH_NETWORK_TYPE* networkType,
                   AM_SYSDATAwH_NETWORK* eth0, AM_SYSDATAwH_NETWORK* extended, AM_SYSDATAwH_NETWORK* eth1,
                   AM_SYSDATAwH_CREDIT* credit, AM_SYSDATAwH_BACKUP* backup)
    : m_StaticInfo(staticRecord),
      m_NetworkType(networkType),
      m_NetworkConfig0(0, eth0),
      m_NetworkConfig1(1, extended),
      m_NetworkConfig2(2, eth1),
      m_CreditConfig(credit),
      m_BackupInfo(backup) {
    m_this = this;
}

TCL_DATA::TCL_DATA(AM_SYSDATAwH_STATIC* staticRecord, AM_SYSDATAwH_NETWORK_TYPE* networkType,
                   AM_SYSDATAwH_NETWORK* eth0, AM_SYSDATAwH_NETWORK* extended, AM_SYSDATAwH_NETWORK* eth1,
                   AM_SYSDATAwH_CREDIT* credit, AM_SYSDATAwH_BACKUP* backup, uint8_t* switches,
                   _AM_JVS_NODE_INFO* nodeInfo, AM_JVS_REQ* request, AM_JVS_ACK* answer)
    : m_StaticInfo(staticRecord),
      m_NetworkType(networkType),
      m_NetworkConfig0(0, eth0),
      m_NetworkConfig1(1, extended),
      m_NetworkConfig2(2, eth1),
      m_CreditConfig(credit),
      m_BackupInfo(backup),
      m_SwitchData(switches, nodeInfo, request, answer) {
    // Set only after all members are built, so the bundle cannot be found half made.
    m_this = this;
}

// The body runs before the members are destroyed, so the bundle is already out of reach while they
// go.
TCL_DATA::~TCL_DATA() { m_this = nullptr; }
