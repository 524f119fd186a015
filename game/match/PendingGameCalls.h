// PLACEHOLDER: what the match update and its loader call of the court stage
// and its loader, the HUD, the boards, the impact effects and the credit
// caption, recorded in order until those land. The court stage's loader
// reports done after `fieldloadSteps` steps. Tests read and reset it.
#pragma once

#include <string>
#include <vector>

struct gameCalls {
    static inline std::vector<std::string> calls;
    static inline long fieldloadSteps = 1;
    static inline long fieldloadDone = 0;

    static void call(const char* what) { calls.emplace_back(what); }
    static void fieldloadInit() {
        call("fieldload::init");
        fieldloadDone = 0;
    }
    static bool fieldloadExec() {
        call("fieldload::exec");
        return ++fieldloadDone >= fieldloadSteps;
    }
    static long count(const std::string& what) {
        long n = 0;
        for (const std::string& c : calls) n += c == what;
        return n;
    }
    static void reset() {
        calls.clear();
        fieldloadSteps = 1;
        fieldloadDone = 0;
    }
};
