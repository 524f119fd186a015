/*
 * Cuts a display name into first names and surname in one scan for blanks, and sends roster
 * characters through that same split, so a missing name and an unnamed character both give an
 * empty record.
 */
#include "game/player/RosterName.h"

#include "game/player/Player.h"

tnsRosterName tnsRosterName::split(const std::string& display) {
    tnsRosterName out;
    std::string s = display;
    const size_t paren = s.find('(');
    if (paren != std::string::npos) s.resize(paren);
    std::vector<std::string> words;
    std::string word;
    for (char c : s) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no blank behind it, so the loop leaves it unstored.
    if (!word.empty()) words.push_back(word);
    if (words.empty()) return out;
    out.surname = words.back();
    words.pop_back();
    out.first = std::move(words);
    return out;
}

tnsRosterName tnsRosterName::of(long character) {
    if (character < 0 || character >= kNAMED) return {};
    return split(player::rosterName(character));
}

std::string tnsRosterName::initials() const {
    std::string out;
    for (const std::string& w : first) {
        // split stores no empty word, so w[0] is a real character.
        out += w[0];
        out += '.';
    }
    return out;
}
