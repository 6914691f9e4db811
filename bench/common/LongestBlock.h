#pragma once
// How long the main thread stops answering while an action runs through a
// window: a zero-interval timer ticks on every turn of the event loop, and
// the longest gap between two ticks, from the moment the action is posted
// until it is done and the loop has had a moment to settle, is the longest
// time the window could not react to the user (layouts, painting and the
// deferred deletes the action leaves behind included).
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace benchblock {

struct Block {
    double longestMs = 0;   // the longest gap between two turns of the loop
    double totalMs = 0;     // from posting the action until done
    bool finished = false;  // false when done() never came true in time
};

// Posts start to the event loop, runs the loop until done() is true and then
// settleMs longer (nothing more should be waiting), at most timeoutMs.
inline Block measure(const std::function<void()>& start, const std::function<bool()>& done, int settleMs = 100,
                     int timeoutMs = 120000)
{
    Block out;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    qint64 doneAt = -1;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (doneAt < 0 && done())
            doneAt = now;
        if ((doneAt >= 0 && now - doneAt >= qint64(settleMs) * 1000000) || now >= qint64(timeoutMs) * 1000000)
            loop.quit();
    });
    tick.start();
    QTimer::singleShot(0, &loop, [&] { start(); });
    loop.exec();
    tick.stop();
    out.longestMs = double(longest) / 1e6;
    out.finished = doneAt >= 0;
    out.totalMs = double(out.finished ? doneAt : clock.nsecsElapsed()) / 1e6;
    return out;
}

} // namespace benchblock
