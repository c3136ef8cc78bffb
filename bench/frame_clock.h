// Times frames of a Qt Quick window: each measurement starts before a change and ends with the swap of the next
// frame, or at the limit when no frame comes.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>

namespace vantle::bench {

class FrameClock {
public:
    FrameClock(QQuickWindow* window, int limitMs) : window_(window), limitMs_(limitMs) {
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            swapped_ = true;
            if (loop_.isRunning()) loop_.quit();
        });
    }

    template <typename Change>
    double Measure(Change&& change) {
        swapped_ = false;
        QElapsedTimer timer;
        timer.start();
        change();
        window_->update();
        if (!swapped_) {
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &loop_, &QEventLoop::quit);
            limit.start(limitMs_);
            loop_.exec();
        }
        return static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }

private:
    QQuickWindow* window_;
    int limitMs_;
    QEventLoop loop_;
    bool swapped_ = false;
};

}  // namespace vantle::bench
