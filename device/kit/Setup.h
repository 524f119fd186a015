// The kit's set-up and tear-down: the CRI Audio heap and library, the ANSI
// file system, the kit's framework with its error callback, and the stream
// player library with its server frequency. The real kit opens its audio
// output in ADXM_SetupFramework and closes it in ADXM_ShutdownFramework;
// the stand-in in emu/kit records the calls in order.
#pragma once

#include <cstdint>

typedef void* CriHeap;

// The set-up record of CRI Audio: four words.
struct CriAuSetupParameter {
    CriHeap heap;
    int32_t flag;  // 1 or 0
    int32_t count;
    int32_t size;
};

// Receives the kit's error text.
typedef void (*ADXM_CbErr)(void* user, char* text);

void criHeap_Initialize(void);
CriHeap criHeap_Create(void* buffer, int32_t size);
void criHeap_Destroy(CriHeap heap);
void criAu_SetupInitializeParameter_QUARMOLIX(const CriAuSetupParameter* parameter);
void criAu_Initialize(void);
void criAu_Finalize(void);

void ADXLINUX_SetupAnsiFs(void* parameter);
void ADXLINUX_ShutdownAnsiFs(void);
void ADXM_SetupFramework(int32_t type, void* parameter);
void ADXM_ShutdownFramework(void);
void ADXM_SetCbErr(ADXM_CbErr callback, void* user);
void ADXT_Init(void);
void ADXT_Finish(void);
void ADXT_SetDefSvrFreq(int32_t frequency);
