/*
 * Supplies the time and the waiting behind tickMs() and waitMs(). Callers reach one process-wide
 * clock through Clock::instance(). install() swaps it and destroys the old object at that moment,
 * so a reference to it must not be kept across the call. The real clock counts from the first use
 * of its monotonic timer, the virtual one from 0.
 */
#include "shell/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <thread>

namespace {
std::unique_ptr<Clock>& installed()
{
    static std::unique_ptr<Clock> clock = std::make_unique<RealClock>();
    return clock;
}

QElapsedTimer& monotonic()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}
} // namespace

Clock& Clock::instance()
{
    return *installed();
}

void Clock::install(std::unique_ptr<Clock> clock)
{
    installed() = clock ? std::move(clock) : std::make_unique<RealClock>();
}

int64_t RealClock::nowMs() const
{
    return monotonic().elapsed();
}

void RealClock::waitMs(int ms)
{
    if (ms <= 0)
        return;
    auto* app = QCoreApplication::instance();
    // Posted events may only be sent from the application's own thread, so other threads, or a run
    // without an application, simply sleep.
    if (!app || QThread::currentThread() != app->thread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // On the user-interface thread: repaint what the waiting handler changed (progress,
    // status texts) but run no timers or input handlers, so nothing re-enters it.
    QDeadlineTimer deadline(ms);
    for (;;) {
        // Layout requests go first so that the repaint sees the new geometry.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        // Short slices let repaints through during a long wait: 25 ms are slept as roughly 10, 10
        // and 5.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(left, 10)));
    }
}

int64_t VirtualClock::nowMs() const
{
    return m_now.load();
}

void VirtualClock::waitMs(int ms)
{
    if (ms > 0)
        m_now += ms;
}

void VirtualClock::advance(int64_t ms)
{
    m_now += ms;
}
