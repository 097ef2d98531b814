#include "foundation/timer.h"

#include "platform/system/runloop.h"

#include <cmath>
#include <memory>

namespace vok {

// The bridge between one start of an MMTimer and the run loop: it holds the owner (not
// owned) and the loop timer, and forwards each tick.
class vokNSTimer {
public:
    explicit vokNSTimer(MMTimer* owner) : owner_(owner) {}
    ~vokNSTimer() { stopRepeatingTimer(); }
    vokNSTimer(vokNSTimer const&) = delete;
    vokNSTimer& operator=(vokNSTimer const&) = delete;

    void startOneOffTimer(double seconds) { schedule(seconds, false); }
    void startRepeatingTimer(double seconds) { schedule(seconds, true); }

    // Invalidates the held loop timer (one-off or repeating) and forgets it.
    void stopRepeatingTimer() {
        if (loop_ && timer_ != 0) loop_->Invalidate(timer_);
        timer_ = 0;
    }

    void targetMethod() {
        // A one-off timer is gone from the loop by now: forget it before the owner runs,
        // since the owner may stop or restart the timer, deleting this bridge, or delete
        // itself. Nothing of this object is touched after the call.
        if (!repeats_) timer_ = 0;
        owner_->OnTimerCallback();
    }

private:
    void schedule(double seconds, bool repeats) {
        stopRepeatingTimer();
        loop_ = sys::RunLoop::Current();
        repeats_ = repeats;
        // Whole microseconds, so that an interval of n ms stays exactly n ms on the loop's grid.
        double const ms = std::nearbyint(seconds * 1e6) / 1e3;
        timer_ = loop_->AddTimer(ms, repeats, [this] { targetMethod(); });
    }

    MMTimer* owner_;
    std::shared_ptr<sys::RunLoop> loop_;
    sys::RunLoop::TimerId timer_ = 0;
    bool repeats_ = false;
};

MMTimer::~MMTimer() { StopTimer(); }

bool MMTimer::StartTimer() {
    StopTimer();
    bridge_ = new vokNSTimer(this);
    double const seconds = interval_ / 1000.0;
    if (oneOff_)
        bridge_->startOneOffTimer(seconds);
    else
        bridge_->startRepeatingTimer(seconds);
    return true;
}

bool MMTimer::StopTimer() {
    if (!bridge_) return false;
    vokNSTimer* bridge = bridge_;
    bridge_ = nullptr;
    bridge->stopRepeatingTimer();
    delete bridge;
    return true;
}

}  // namespace vok
