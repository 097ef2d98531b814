#include "platform/host/stop_wait.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace vok::host {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kStopSignals) sigaddset(&set, signal);
    return set;
}

namespace {

// Whether `fd` takes a write now, without waiting.
bool ReadyNow(int fd) {
    pollfd ready{fd, POLLOUT, 0};
    int n;
    do {
        n = ::poll(&ready, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

}  // namespace

bool WaitUntilReady(int fd, short events, StopFlag stop) {
    sigset_t const stops = StopSignals();
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &stops, &old);
    int result = 0;
    for (;;) {
        if (StopAsked(stop) != 0) {
            result = EINTR;
            break;
        }
        pollfd ready{fd, events, 0};
        // The mask the caller had, so the stop signals it had not blocked come only while waiting.
        int const n = ::ppoll(&ready, 1, nullptr, &old);
        if (n > 0) break;
        if (n < 0 && errno != EINTR) {
            result = errno;
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = result;
    return result == 0;
}

bool WriteGivingWay(int fd, std::string_view text, StopFlag stop) {
    while (!text.empty()) {
        bool const stopped = StopAsked(stop) != 0;
        if (stopped ? !ReadyNow(fd) : !WaitUntilReady(fd, POLLOUT, stop)) {
            if (!stopped && errno == EINTR) continue;  // a stop came while waiting
            if (stopped) errno = EINTR;
            return false;
        }
        // At most what a pipe takes whole: a pipe that is ready takes it without waiting.
        ssize_t const n = ::write(fd, text.data(), std::min<size_t>(text.size(), PIPE_BUF));
        if (n < 0) {
            if ((errno == EINTR || errno == EAGAIN) && !stopped) continue;
            if (errno == EAGAIN) errno = EINTR;
            return false;
        }
        text.remove_prefix(size_t(n));
    }
    return true;
}

}  // namespace vok::host
