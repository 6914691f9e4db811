#pragma once
#include <QApplication>

class Kestrome;
class QSocketNotifier;

// The Qt application: runs the event loop and hands its events to the
// application object Kestrome. Exceptions that escape an event handler are
// caught here and reach Kestrome::UnhandledException.
class KestromeApplication : public QApplication {
    Q_OBJECT
public:
    KestromeApplication(int& argc, char** argv, Kestrome& app);
    ~KestromeApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* e) override;

private:
    void installTerminationHandler();
    void onTerminationSignal();

    Kestrome& m_app;
    QSocketNotifier* m_signalNotifier = nullptr;
};

// Hands an exception caught anywhere (another thread included) to the
// application object's unhandled-exception path.
void ReportUnhandledException(const std::exception& e);

// The last resort of a quit: unless the process has ended seconds from now,
// it ends then with code, after a line on standard error (the log, which
// holds everything written before). For a call that a display or a disk
// that does not answer holds; 0 seconds calls it off.
void EndProcessAfter(unsigned seconds, int code);
