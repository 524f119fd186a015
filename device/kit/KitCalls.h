// Every call of the kit that a kit implementation provides, as one list:
// X(return type, name, (parameters), (arguments)). The dispatch, the table
// of calls and each implementation's table are all made from it, so that a
// call added here is one every implementation must have.
#pragma once

#include "device/kit/AdxFile.h"
#include "device/kit/Collect.h"
#include "device/kit/Cue.h"
#include "device/kit/Movie.h"
#include "device/kit/Players.h"
#include "device/kit/Setup.h"

// The caller passes a macro as X, which is expanded once per entry. Parameters and arguments are
// in parentheses so that their commas stay inside one macro argument; the dispatch pastes them
// directly after the name. For zrelk_collect, the KitCalls struct gets the member
// int32_t(*zrelk_collect)(int32_t size), and the dispatch gets a function returning
// activeKit().zrelk_collect(size). The order of entries sets the order of the struct's members, so
// a table filled by position must come from this same list. The ADXF_ calls are absent because
// they do not go through the dispatch.
#define DEVICE_KIT_CALLS(X)                                                                                  \
    X(void, ADXM_ExecMain, (void), ())                                                                       \
    X(int32_t, zrelk_collect, (int32_t size), (size))                                                        \
    X(CriAuCueSheet, criAuCueSheet_Create, (void* work, int32_t workSize), (work, workSize))                 \
    X(void, criAuCueSheet_Destroy, (CriAuCueSheet sheet), (sheet))                                           \
    X(void, criAuCueSheet_LoadFromMemory, (CriAuCueSheet sheet, const void* data, uint32_t size),            \
      (sheet, data, size))                                                                                   \
    X(int32_t, criAuCueSheet_GetLoadStatus, (CriAuCueSheet sheet), (sheet))                                  \
    X(CriAuPlayer, criAuPlayer_Create, (void* work, int32_t workSize), (work, workSize))                     \
    X(void, criAuPlayer_Destroy, (CriAuPlayer player), (player))                                             \
    X(void, criAuPlayer_SetVolume, (CriAuPlayer player, float volume), (player, volume))                     \
    X(void, criAuPlayer_SetOutputParameter, (CriAuPlayer player, const CriAuPlyOutputParameter_Obj* levels), \
      (player, levels))                                                                                      \
    X(void, criAuPlayer_Play, (CriAuPlayer player, CriAuCueSheet sheet, uint32_t cue), (player, sheet, cue)) \
    X(void, criAuPlayer_Stop, (CriAuPlayer player), (player))                                                \
    X(int32_t, criAuPlayer_GetStatus, (CriAuPlayer player), (player))                                        \
    X(void, criAu_SetErrorCallback, (CriAuCbFunc callback, void* user), (callback, user))                    \
    X(void, criAu_SetWarningCallback, (CriAuCbFunc callback, void* user), (callback, user))                  \
    X(void, criAu_ExecuteMain, (void), ())                                                                   \
    X(void, mwPlyInitSfdFx, (const MwsfdInitPrm* prm), (prm))                                                \
    X(void, mwPlyFinishSfdFx, (void), ())                                                                    \
    X(int32_t, mwPlyCalcWorkCprmSfd, (const MwsfdCrePrm* cprm), (cprm))                                      \
    X(MWPLY, mwPlyCreateSofdec, (const MwsfdCrePrm* cprm), (cprm))                                           \
    X(void, mwPlyDestroy, (MWPLY ply), (ply))                                                                \
    X(void, mwPlyStop, (MWPLY ply), (ply))                                                                   \
    X(int32_t, mwPlyGetStat, (MWPLY ply), (ply))                                                             \
    X(void, mwPlySetUpdateTimeAuto, (MWPLY ply, int32_t sw), (ply, sw))                                      \
    X(void, mwPlyUpdateTime, (MWPLY ply), (ply))                                                             \
    X(void, mwPlyGetCurFrm, (MWPLY ply, MwsfdFrmInf* frm), (ply, frm))                                       \
    X(void, mwPlyFxSetOutBufPitchHeight, (MWPLY ply, int32_t pitch, int32_t height), (ply, pitch, height))   \
    X(void, mwPlyFxCnvFrmRgba8888, (MWPLY ply, const MwsfdFrmInf* frm, uint8_t* buffer), (ply, frm, buffer)) \
    X(void, mwPlyRelCurFrm, (MWPLY ply, const MwsfdFrmInf* frm), (ply, frm))                                 \
    X(void, mwPlySetOutVol, (MWPLY ply, int32_t vol), (ply, vol))                                            \
    X(ADXT, ADXT_Create, (int32_t maxch, void* work, int32_t worksize), (maxch, work, worksize))             \
    X(void, ADXT_Destroy, (ADXT adxt), (adxt))                                                               \
    X(void, ADXT_Pause, (ADXT adxt, int32_t sw), (adxt, sw))                                                 \
    X(void, ADXT_Stop, (ADXT adxt), (adxt))                                                                  \
    X(void, ADXT_SetOutVol, (ADXT adxt, int32_t vol), (adxt, vol))                                           \
    X(void, ADXT_StartFname, (ADXT adxt, const char* fname), (adxt, fname))                                  \
    X(void, ADXT_StartFnameLp, (ADXT adxt, const char* fname), (adxt, fname))                                \
    X(void, ADXT_StartFnameRange, (ADXT adxt, const char* fname, int32_t startSector, int32_t sectorCount),  \
      (adxt, fname, startSector, sectorCount))                                                               \
    X(void, ADXT_StartFnameRangeLp, (ADXT adxt, const char* fname, int32_t startSector, int32_t sectorCount), \
      (adxt, fname, startSector, sectorCount))                                                               \
    X(void, mwPlyStartFname, (MWPLY ply, const char* fname), (ply, fname))                                   \
    X(void, mwPlyStartFnameLp, (MWPLY ply, const char* fname), (ply, fname))                                 \
    X(void, mwPlyStartFnameRange, (MWPLY ply, const char* fname, int32_t startSector, int32_t sectorCount),  \
      (ply, fname, startSector, sectorCount))                                                                \
    X(void, mwPlyStartFnameRangeLp, (MWPLY ply, const char* fname, int32_t startSector, int32_t sectorCount), \
      (ply, fname, startSector, sectorCount))                                                                \
    X(void, criHeap_Initialize, (void), ())                                                                  \
    X(CriHeap, criHeap_Create, (void* buffer, int32_t size), (buffer, size))                                 \
    X(void, criHeap_Destroy, (CriHeap heap), (heap))                                                         \
    X(void, criAu_SetupInitializeParameter_QUARMOLIX, (const CriAuSetupParameter* parameter), (parameter))   \
    X(void, criAu_Initialize, (void), ())                                                                    \
    X(void, criAu_Finalize, (void), ())                                                                      \
    X(void, ADXLINUX_SetupAnsiFs, (void* parameter), (parameter))                                            \
    X(void, ADXLINUX_ShutdownAnsiFs, (void), ())                                                             \
    X(void, ADXM_SetupFramework, (int32_t type, void* parameter), (type, parameter))                         \
    X(void, ADXM_ShutdownFramework, (void), ())                                                              \
    X(void, ADXM_SetCbErr, (ADXM_CbErr callback, void* user), (callback, user))                              \
    X(void, ADXT_Init, (void), ())                                                                           \
    X(void, ADXT_Finish, (void), ())                                                                         \
    X(void, ADXT_SetDefSvrFreq, (int32_t frequency), (frequency))

// Declares, in the namespace where it is used, one function per call (an
// implementation's own definitions).
#define DEVICE_KIT_DECLARE(ret, name, params, args) ret name params;
// One table entry per call, for an implementation's table.
#define DEVICE_KIT_ENTRY(ret, name, params, args) &name,
