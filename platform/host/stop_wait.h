// Waits on a descriptor that give way to a stop. A stop is a flag that a handler of the stop
// signals (SIGINT, SIGTERM, SIGHUP) sets to the signal's number. The handlers restart no system
// call, so a stop ends a wait that is under way; one that comes between the look at the flag and
// the start of the wait would be missed, and the wait would go on until the descriptor is
// ready. So the look is made with the stop signals blocked, and the wait (ppoll) unblocks them
// only while it waits: a stop that comes in between is delivered the moment the wait begins, and
// ends it.
//
// Threads: the calling thread's signal mask; it is left as it was found.
#pragma once

#include <csignal>
#include <string_view>

namespace vok::host {

// The flag a stop signal's handler sets; null: no stop is ever asked.
using StopFlag = volatile std::sig_atomic_t const*;

// The signals that ask to stop, and the same as a set.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
sigset_t StopSignals();

// The number of the signal that asks to stop, or 0.
inline int StopAsked(StopFlag stop) { return stop != nullptr ? int(*stop) : 0; }

// Waits until `fd` is ready for `events` (POLLIN or POLLOUT; an error or a hang-up counts as
// ready: the read or write that follows reports it). False with errno EINTR when a stop is asked
// before or during the wait, with poll's errno when it fails; other signals are waited through.
bool WaitUntilReady(int fd, short events, StopFlag stop);

// Writes all of `text`, in pieces of at most PIPE_BUF bytes, each once `fd` takes it
// (WaitUntilReady). Once a stop is asked it waits no more: it writes only what `fd` takes at
// once, and answers false (errno EINTR) when it takes nothing more. False with errno set on a
// write error.
bool WriteGivingWay(int fd, std::string_view text, StopFlag stop);

}  // namespace vok::host
