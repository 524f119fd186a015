/*
 * Each constructed object copies the library heap pointer into the shared _pHeap.
 */
#include "effect/runtime/vkk_base.h"

void* _vkkBase::_pHeap = nullptr;
void* _gpVkkHeap = nullptr;

_vkkBase::_vkkBase() { _pHeap = _gpVkkHeap; }
