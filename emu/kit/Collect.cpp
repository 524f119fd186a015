// The collector has nothing to collect: every call answers 0 unless a test
// scripted the answers.
#include <deque>
#include <mutex>

#include "device/kit/Collect.h"
#include "emu/kit/Kit.h"

namespace {

std::mutex gLock;
std::deque<int32_t> gAnswers;
int64_t gCalls = 0;

}  // namespace

// The stand-in's answers to the kit's calls (its table in StandIn.cpp).
namespace emu::kit::calls {

int32_t zrelk_collect(int32_t) {
    std::lock_guard<std::mutex> lock(gLock);
    ++gCalls;
    if (gAnswers.empty()) return 0;
    int32_t answer = gAnswers.front();
    gAnswers.pop_front();
    return answer;
}

}  // namespace emu::kit::calls

namespace emu::kit {

void scriptCollect(const std::vector<int32_t>& answers) {
    std::lock_guard<std::mutex> lock(gLock);
    gAnswers.assign(answers.begin(), answers.end());
    gCalls = 0;
}

int64_t collectCallCount() {
    std::lock_guard<std::mutex> lock(gLock);
    return gCalls;
}

}  // namespace emu::kit
