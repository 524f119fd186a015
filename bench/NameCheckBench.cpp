// The banned-name check of a ten-character name against 446 words, none of
// which it holds (every list is searched to its end): nameEntry's search
// beside a plain loop of std::string::find over the same words and beside
// std::boyer_moore_horspool_searcher, made once per word as the lists are
// made once per name entry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/screen/menu/NameEntry.h"
#include "tools/writers/BannedWordWriter.h"

namespace {

// 446 words of 2 to 9 characters (none of 7, which no list keeps), of
// hiragana the name never puts in that order.
std::vector<std::string> words() {
    std::vector<std::string> out;
    const int lengths[] = {2, 3, 4, 5, 6, 8, 9};
    for (int i = 0; out.size() < 446; ++i) {
        std::string w;
        const int n = lengths[i % 7];
        for (int c = 0; c < n; ++c) {
            w += '\x82';
            w += static_cast<char>(0xA0 + (i * 7 + c * 13) % 80);
        }
        out.push_back(w);
    }
    return out;
}

struct Fixture {
    Fixture() {
        testsupport::BannedWordList l;
        for (const std::string& w : list) l.word(w);
        entry.makeErrorStrList(l.bytes().data(), l.bytes().size());
        // Ten kana in a row of the grid: あいうえお かきくけこ.
        for (int i = 0; i < 10; ++i) entry.aaSlot[0][i] = {nameEntry::kBOARD_HIRAGANA, (i % 5) * 100 + i / 5};
        name = entry.makeCheckName(0);
    }
    std::vector<std::string> list = words();
    nameEntry entry;
    std::string name;
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

void BM_CheckErrorName(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.entry.checkErrorName(0));
}
BENCHMARK(BM_CheckErrorName);

void BM_PlainFind(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        bool found = false;
        for (const std::string& w : f.list) found |= f.name.find(w) != std::string::npos;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainFind);

void BM_Horspool(benchmark::State& state) {
    const Fixture& f = fixture();
    std::vector<std::boyer_moore_horspool_searcher<std::string::const_iterator>> searchers;
    for (const std::string& w : f.list) searchers.emplace_back(w.begin(), w.end());
    for (auto _ : state) {
        bool found = false;
        for (const auto& s : searchers) found |= std::search(f.name.begin(), f.name.end(), s) != f.name.end();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_Horspool);

}  // namespace
