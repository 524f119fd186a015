/*
 * A silent base for sound back ends: buffers come out null and the int calls return 0 until a
 * derived class overrides them. Constructing a back end makes it current through m_this.
 */
#include "servicemenu/tcl/TclSound.h"

TCL_SOUND* TCL_SOUND::m_this = nullptr;

TCL_SOUND::TCL_SOUND() { m_this = this; }

TCL_SOUND::~TCL_SOUND() { m_this = nullptr; }

void TCL_SOUND::Init() {}

void TCL_SOUND::Exit() {}

void* TCL_SOUND::CreateBuffer(TclSoundConfig*, TclSoundData*) { return nullptr; }

int TCL_SOUND::DestroyBuffer(void*) { return 0; }

int TCL_SOUND::PlaySound(void*, long) { return 0; }

int TCL_SOUND::StopSound(void*) { return 0; }

void TCL_SOUND::SetOutputRoute(void*, unsigned long, unsigned long, unsigned long) {}

void TCL_SOUND::SetOutputLevel(void*, unsigned long, unsigned long, unsigned long) {}

int TCL_SOUND::CanPlaySound() { return 0; }
