// Test main for Qt layers: a QCoreApplication exists for the whole run, so queued signals and timers work.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    // Let the pool's threads end before exit, so the per-thread state of libraries (OpenSSL's, for one) is released
    // and leak checks see only real leaks.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
