// One QApplication for the whole test program, offscreen, with operator messages recorded so
// that no test ever blocks on a dialog.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

#include "MessageRecorder.h"
#include "platform/ThreadsAtExit.h"

int main(int argc, char** argv) {
    // Threads ended with the application finish leaving before the process does.
    std::atexit(platform::waitForThreadsAtExit);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::installMessageSink(&MessageRecorder::instance());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
