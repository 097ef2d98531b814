// vok::MMTimer: the base of GUI modules that need a periodic tick or one delayed tick on
// the user-interface thread (scroll-bar repeat, delayed hiding, stepper repeat).
//
// The timer runs on the run loop of the thread that calls StartTimer, through a small
// bridge object (vokNSTimer) that holds the owner and forwards each tick to
// OnTimerCallback. Ticks arrive only on that thread, between its other work, while it pumps
// its run loop.
//
// Lifecycle: stopped -> StartTimer -> running (repeating: a tick every interval until
// StopTimer; one-off: one tick after the interval, after which the bridge stays held but
// idle) -> StopTimer or destruction -> stopped. StartTimer on a running timer restarts it
// from zero. No tick reaches the owner after StopTimer has returned or after destruction,
// and OnTimerCallback may stop, restart or delete its own timer (its owner).
//
// Threads: StartTimer, StopTimer and the destructor run on the thread that started the
// timer; nothing here locks.
#pragma once

#include <cstdint>

namespace vok {

class vokNSTimer;

class MMTimer {
public:
    MMTimer() = default;
    virtual ~MMTimer();
    MMTimer(MMTimer const&) = delete;
    MMTimer& operator=(MMTimer const&) = delete;

    // Called for each tick, on the thread that started the timer.
    virtual void OnTimerCallback() = 0;

    // Stops and releases a held timer, then starts a new one with the current interval
    // (interval / 1000 seconds), one-off or repeating as set; answers true.
    bool StartTimer();
    // Stops and releases the held timer (a pending one-off tick is dropped) and answers
    // true; false when none was held.
    bool StopTimer();

    // Milliseconds between ticks, or the delay of a one-off tick (50 at first). Takes effect
    // at the next StartTimer.
    int GetInterval() const { return interval_; }
    void SetInterval(int ms) { interval_ = ms; }
    // One tick per start instead of a tick every interval (false at first).
    bool IsOneOff() const { return oneOff_; }
    void SetOneOff(bool oneOff) { oneOff_ = oneOff; }
    // A timer is held: started and not stopped since (also once a one-off tick has fired).
    bool HasTimer() const { return bridge_ != nullptr; }

private:
    int32_t interval_ = 50;
    bool oneOff_ = false;
    vokNSTimer* bridge_ = nullptr;
};

}  // namespace vok
