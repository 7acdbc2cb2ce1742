#include "platform/ThreadsAtExit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QThread>

using namespace std::chrono_literals;

namespace {

// Holds its thread a while after the thread's body has ended, as Qt's own clean-up can.
struct Demora {
    ~Demora() { std::this_thread::sleep_for(500ms); }
};

class FioQueDemoraASair : public QThread {
    void run() override {
        thread_local Demora demora;
        (void)demora;
    }
};

}  // namespace

// Other tests of the program may have left Qt's idle threads; counts are taken from what is there.
TEST(ThreadsAtExit, AQtThreadWaitedForIsGoneOnlyAfterItsCleanUp) {
    const int antes = platform::qtThreadsLeft();
    FioQueDemoraASair fio;
    fio.start();
    ASSERT_TRUE(fio.wait(10000));
    // QThread::wait() has returned, yet the thread is still there.
    EXPECT_EQ(platform::qtThreadsLeft(), antes + 1);
    EXPECT_TRUE(platform::waitForQtThreads(5s, antes));
    EXPECT_LE(platform::qtThreadsLeft(), antes);
}

TEST(ThreadsAtExit, OnlyQtsThreadsAreWaitedForAndARunningOneEndsTheWaitAtItsBound) {
    const int antes = platform::qtThreadsLeft();
    std::atomic<bool> fim{false};
    // A thread of the program's own (a recorder's writer) stays until the program's objects go.
    std::thread proprio([&] {
        while (!fim) std::this_thread::sleep_for(1ms);
    });
    EXPECT_TRUE(platform::waitForQtThreads(50ms, antes));

    QThread laco;
    std::atomic<bool> comecou{false};
    // Qt names the thread before it says it started.
    QObject::connect(&laco, &QThread::started, [&] { comecou = true; });
    laco.start();
    while (!comecou) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(platform::waitForQtThreads(50ms, antes));
    laco.quit();
    ASSERT_TRUE(laco.wait(10000));
    EXPECT_TRUE(platform::waitForQtThreads(5s, antes));
    fim = true;
    proprio.join();
}
