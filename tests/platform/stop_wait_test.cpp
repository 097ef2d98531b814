// Waits that give way to a stop: a write into a pipe that takes nothing waits until a stop comes,
// whenever it comes (before the wait or during it); once a stop has come, a write takes only
// what the pipe holds room for and waits no more.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "platform/host/stop_wait.h"

namespace {

using vok::host::WaitUntilReady;
using vok::host::WriteGivingWay;

// A pipe whose writing end (blocking) holds `room` bytes of room, or is full when room is 0.
struct Pipe {
    int read = -1, write = -1;
    explicit Pipe(size_t room = 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        read = fds[0];
        write = fds[1];
        fcntl(write, F_SETFL, O_NONBLOCK);
        char const fill[4096] = {};
        while (::write(write, fill, sizeof fill) > 0) {
        }
        fcntl(write, F_SETFL, 0);
        char drain[4096];
        for (size_t left = room; left > 0;) left -= size_t(::read(read, drain, std::min(left, sizeof drain)));
    }
    ~Pipe() {
        close(read);
        close(write);
    }
    size_t held() const {
        int n = 0;
        return ioctl(read, FIONREAD, &n) == 0 ? size_t(n) : 0;
    }
};

volatile std::sig_atomic_t stopFlag = 0;
extern "C" void onStop(int signal) { stopFlag = signal; }

TEST(StopWait, AWriteWaitsUntilTheFileTakesItThenWritesAll) {
    Pipe pipe(4096);
    std::string const text(20000, 'x');  // more than the room: the rest waits for a reader
    volatile std::sig_atomic_t never = 0;
    size_t const total = pipe.held() + text.size();
    size_t got = 0;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        char buffer[65536];
        while (got < total) {
            ssize_t const n = ::read(pipe.read, buffer, sizeof buffer);
            if (n <= 0) break;
            got += size_t(n);
        }
    });
    EXPECT_TRUE(WriteGivingWay(pipe.write, text, &never));
    reader.join();
    EXPECT_EQ(got, total);
}

TEST(StopWait, OnceAStopHasComeAWriteTakesOnlyTheRoomThereIs) {
    volatile std::sig_atomic_t stopped = SIGTERM;
    {
        Pipe full;
        size_t const before = full.held();
        errno = 0;
        EXPECT_FALSE(WriteGivingWay(full.write, "a line\n", &stopped));
        EXPECT_EQ(errno, EINTR);
        EXPECT_EQ(full.held(), before);
        EXPECT_FALSE(WaitUntilReady(full.write, POLLOUT, &stopped));
        EXPECT_EQ(errno, EINTR);
    }
    {
        Pipe some(4096);
        size_t const before = some.held();
        EXPECT_FALSE(WriteGivingWay(some.write, std::string(10000, 'y'), &stopped));
        EXPECT_EQ(some.held(), before + 4096);
    }
    {
        Pipe roomy(65536);
        EXPECT_TRUE(WriteGivingWay(roomy.write, "fits whole\n", &stopped));
    }
}

// The stop comes by its signal to the waiting thread, at whatever point of the call it reaches
// it: the flag is looked at with the stop signals blocked and they come only while waiting, so
// the call always ends.
TEST(StopWait, AStopSignalEndsAWaitWheneverItComes) {
    struct sigaction action {}, old {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGTERM, &action, &old), 0);
    for (int delayMicroseconds : {0, 1, 10, 100, 1000, 20000}) {
        SCOPED_TRACE(delayMicroseconds);
        stopFlag = 0;
        Pipe full;
        std::atomic<bool> done{false};
        bool written = true;
        int error = 0;
        std::thread writer([&] {
            written = WriteGivingWay(full.write, "a line\n", &stopFlag);
            error = errno;
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds));
        ASSERT_EQ(pthread_kill(writer.native_handle(), SIGTERM), 0);
        writer.join();
        EXPECT_TRUE(done);
        EXPECT_FALSE(written);
        EXPECT_EQ(error, EINTR);
        EXPECT_EQ(stopFlag, SIGTERM);
    }
    sigaction(SIGTERM, &old, nullptr);
}

}  // namespace
