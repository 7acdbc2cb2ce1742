#pragma once

// Threads Qt was told to end may still be running their thread-local clean-up when main returns:
// QThread::wait() returns before it, and QGuiApplication ends its painting pool that way. A process
// that exits meanwhile can cut that clean-up short (Qt frees a thread's data there), and the leak
// checker then reports the data as lost.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <QCoreApplication>

namespace platform {

/// The kernel's name of a thread of this process.
inline std::string threadName(const std::string& task) {
    std::ifstream comm("/proc/self/task/" + task + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

/// Threads of this process that Qt started and that are still there. Qt names each thread it
/// starts (object or class name); threads started otherwise keep the process's name.
inline int qtThreadsLeft() {
    const std::string self = std::to_string(getpid());
    const std::string processName = threadName(self);
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return 0;
    int n = 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' || e->d_name == self) continue;
        if (threadName(e->d_name) != processName) ++n;
    }
    closedir(dir);
    return n;
}

/// Waits, up to `bound`, until at most `left` threads started by Qt are there.
inline bool waitForQtThreads(std::chrono::milliseconds bound = std::chrono::seconds(2), int left = 0) {
    const auto limit = std::chrono::steady_clock::now() + bound;
    while (qtThreadsLeft() > left) {
        if (std::chrono::steady_clock::now() >= limit) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

/// For std::atexit at the start of main: once main's application object is gone, lets the threads
/// it ended finish leaving. With the application still there (an exit from inside main), its
/// threads are idle, not leaving, and nothing is waited for.
inline void waitForThreadsAtExit() {
    if (QCoreApplication::instance()) return;
    waitForQtThreads();
}

}  // namespace platform
