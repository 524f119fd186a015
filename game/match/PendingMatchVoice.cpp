// PLACEHOLDER: the umpire's calls, recorded until they land: the call queue
// keeps each event handed to it and the per-frame step counts its runs.
#include "game/match/Match.h"
#include "game/match/PendingMatchCalls.h"

void match::setVoice(long event) { matchCalls::voices.push_back(event); }

void match::playVoice() { ++matchCalls::voiceSteps; }
