// ballManager: steps, judges, draws, shows and hides the game object's 32
// balls; only active balls take part.
#pragma once

class ball;

class ballManager {
public:
    static constexpr long kBALLS = 32;

    ballManager() = default;
    ~ballManager();
    ballManager(const ballManager&) = delete;
    ballManager& operator=(const ballManager&) = delete;

    void init();
    void finish();
    void exec();
    void checkBallEvent();
    void draw();
    void setDisp(bool on) { bDisp_ = on; }
    bool isDisp() const { return bDisp_; }
    void setting();
    void resetPos();
    void set_model_no();
    void set_model_game();
    void set_model_game_shadow();
    long getFrame() const { return slFrame_; }

private:
    template <class F>
    void forActive(F&& f);

    bool bDisp_ = true;
    long slFrame_ = 0;
};
