// Throughput of the font library's string conversions to UCS-2 beside the C
// library's iconv on the same text: 1 MiB of Japanese text (kanji, kana,
// half-width katakana, ASCII words and punctuation) as Shift_JIS, and the
// same text as UTF-8. Figures are input bytes per second.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "font/CodeUtils.h"

namespace {

using dalvent::CodeUtils;

constexpr size_t kTextSize = 1u << 20;

// Shift_JIS text: runs of kanji and hiragana with katakana words, half-width
// katakana, ASCII words and full-width punctuation, as the game's texts mix
// them.
const std::string& sjisText() {
    static const std::string text = [] {
        static const char* const pieces[] = {
            "\x8E\x8E\x8D\x87",          // 試合
            "\x82\xF0",                  // を
            "\x8A\x4A\x8E\x6E",          // 開始
            "\x82\xB5\x82\xDC\x82\xB7",  // します
            "\x81\x42",                  // 。
            "\x83\x65\x83\x6A\x83\x58",  // テニス
            "\x83\x76\x83\x8C\x83\x43\x83\x84\x81\x5B",  // プレイヤー
            "\xBB\xB0\xCC\xDE",          // ｻｰﾌﾞ
            "SERVE ",                    // ASCII
            "\x91\xE6",                  // 第
            "1",
            "\x83\x5A\x83\x62\x83\x67",  // セット
            "\x81\x41",                  // 、
            "\x8F\x9F\x97\x98",          // 勝利
            "\x82\xCC",                  // の
            "\x83\x7B\x81\x5B\x83\x8B",  // ボール
            "\x81\x49\n",                // ！
        };
        std::string s;
        uint32_t seed = 7;
        for (;;) {
            seed = seed * 1103515245u + 12345u;
            const std::string piece = pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
            if (s.size() + piece.size() > kTextSize) break;
            s += piece;
        }
        // Whole characters only; blanks make up the rest.
        s.resize(kTextSize, ' ');
        return s;
    }();
    return text;
}

// The same text as UTF-8, converted with the library itself.
const std::string& utf8Text() {
    static const std::string text = [] {
        const std::string& sjis = sjisText();
        std::vector<unsigned short> units(sjis.size() + 1);
        const int n = CodeUtils::convertStrSJIStoUCS2(units.data(), sjis.c_str(), static_cast<int>(units.size()));
        std::string utf8(static_cast<size_t>(n) * 3, '\0');
        const int bytes = CodeUtils::encodeStrUCS2toUTF8(utf8.data(), units.data(), n, static_cast<unsigned int>(utf8.size()));
        utf8.resize(static_cast<size_t>(bytes));
        return utf8;
    }();
    return text;
}

void runIconv(benchmark::State& state, const char* from, const std::string& text) {
    iconv_t cd = iconv_open("UTF-16LE", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("no iconv converter");
        return;
    }
    std::vector<unsigned short> out(text.size() + 1);
    size_t units = 0;
    for (auto _ : state) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* outPtr = reinterpret_cast<char*>(out.data());
        size_t outLeft = out.size() * 2;
        iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        units = (out.size() * 2 - outLeft) / 2;
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.counters["units"] = static_cast<double>(units);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_SjisToUcs2_convertStrSJIStoUCS2(benchmark::State& state) {
    const std::string& text = sjisText();
    std::vector<unsigned short> out(text.size() + 1);
    int units = 0;
    for (auto _ : state) {
        units = CodeUtils::convertStrSJIStoUCS2(out.data(), text.c_str(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["units"] = units;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_SjisToUcs2_iconv(benchmark::State& state) { runIconv(state, "SHIFT_JISX0213", sjisText()); }

void BM_Utf8ToUcs2_decodeStrUTF8toUCS2(benchmark::State& state) {
    const std::string& text = utf8Text();
    std::vector<unsigned short> out(text.size() + 1);
    int bytes = 0;
    for (auto _ : state) {
        bytes = CodeUtils::decodeStrUTF8toUCS2(out.data(), text.data(), static_cast<int>(text.size()),
                                              static_cast<unsigned int>(out.size() * 2));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["units"] = bytes / 2;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Utf8ToUcs2_iconv(benchmark::State& state) { runIconv(state, "UTF-8", utf8Text()); }

}  // namespace

BENCHMARK(BM_SjisToUcs2_convertStrSJIStoUCS2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SjisToUcs2_iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToUcs2_decodeStrUTF8toUCS2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToUcs2_iconv)->Unit(benchmark::kMillisecond);
