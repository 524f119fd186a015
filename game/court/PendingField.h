// PLACEHOLDER: the court as far as the match reads and writes it, until the
// court stage lands: its stage number, which the match writes directly, and
// the stadium boards' last texts as the HUD sends them (recorded).
#pragma once

#include <string>

class field {
public:
    int stage = -1;

    // ---- HUD: the stadium boards, recorded ----
    struct Score {
        int server = -1;
        std::string names[4];
        std::string points[2];
        char games[2] = {0, 0};
    };
    void setSpeed(int s) {
        speed = s;
        ++speedCalls;
    }
    void setTimer(int minutes, int seconds) {
        timer[0] = minutes;
        timer[1] = seconds;
        ++timerCalls;
    }
    void setScore(int serverFlag, const std::string& name0, const std::string& name1, const std::string& name2,
                  const std::string& name3, const std::string& pointsA, const std::string& pointsB, char gamesA,
                  char gamesB) {
        score = Score{serverFlag, {name0, name1, name2, name3}, {pointsA, pointsB}, {gamesA, gamesB}};
        ++scoreCalls;
    }
    int speed = -1;
    int timer[2] = {-1, -1};
    Score score;
    long speedCalls = 0;
    long timerCalls = 0;
    long scoreCalls = 0;
    // ---- end of the HUD block ----
};
