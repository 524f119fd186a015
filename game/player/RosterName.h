// A roster display name split into its words: first names, a blank, the
// surname, then the nation in parentheses ("Anna Maria Berg (SUI)"). The
// name is cut at its parenthesis and split at blanks; the last word is the
// surname. The HUD's boards and the name entry's defaults read it.
#pragma once

#include <string>
#include <vector>

struct tnsRosterName {
    std::vector<std::string> first;
    std::string surname;

    static tnsRosterName split(const std::string& display);
    // Roster record c's name (player::rosterName: inside its 32 bytes,
    // ending at its first NUL); empty outside the characters 0..11 that
    // carry roster names.
    static tnsRosterName of(long character);
    static constexpr long kNAMED = 12;
    // The first names' initials, each with a full stop: "A.M.".
    std::string initials() const;
};
