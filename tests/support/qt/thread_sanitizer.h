// Tests that hand work over between threads through Qt.
#pragma once

#include <gtest/gtest.h>

// Debian's Qt is not built with ThreadSanitizer: its locks wait on futexes the sanitizer cannot see, so any
// hand-over through Qt (QtConcurrent's thread pool, events posted for a queued connection) looks like a race
// to it. Tests that exist to show such a hand-over skip themselves there; everything else runs checked.
#if defined(__SANITIZE_THREAD__)
#define SKIP_WHERE_QT_HANDS_OVER_BETWEEN_THREADS() \
    GTEST_SKIP() << "Qt's thread hand-over cannot be checked with an uninstrumented Qt"
#else
#define SKIP_WHERE_QT_HANDS_OVER_BETWEEN_THREADS() (void)0
#endif
