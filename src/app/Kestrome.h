#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <shared_mutex>

class Engine;
namespace Tembra {
class UpdateInitiater;
}

// The one application object. It owns the engine; every part of the program
// reaches the engine as App()->Engine. The Qt application (event loop, events)
// is KestromeApplication, which hands its events to this object.
class Kestrome {
public:
    Kestrome();
    virtual ~Kestrome();
    Kestrome(const Kestrome&) = delete;
    Kestrome& operator=(const Kestrome&) = delete;

    std::unique_ptr<::Engine> Engine;
    // The pending update installer; set by the updater when a downloaded
    // update is ready, released after the engine at the end of the run.
    std::shared_ptr<Tembra::UpdateInitiater> UpdateInitiater;

    // ---- events of the application object
    void Open();
    // True cancels the quit.
    bool CancelClose();
    void Close();
    void Activate();
    void AppearanceChanged();
    // True: handled, the program goes on.
    bool UnhandledException(const std::exception& e);

    // Asks the application to quit with exit code 0: the quit confirmation
    // decides, then every Reports window asks its save question, then Close
    // runs and the event loop ends.
    void Quit();
    // Closes the open Reports windows, each after its save question; false
    // when one stays open (its report not saved and not given up).
    bool CloseReportWindows();

    // The end of the run: the engine goes first, the pending update second.
    void ReleaseEngineAndUpdate();

    // For threads other than the main thread: calls f with the engine while
    // it cannot be released, or returns false at once when there is none.
    // The main thread, which alone sets and releases the engine, reads
    // Engine directly.
    bool WithEngine(const std::function<void(::Engine&)>& f);
    // Stores a new engine (main thread); the previous one is released after
    // the lock is given up, so its timers' workers may still finish a call.
    void SetEngine(std::unique_ptr<::Engine> engine);

private:
    std::shared_mutex m_engineMutex;
};

// The registered application object, or nullptr before it exists.
Kestrome* App();

// The engine of the application object; throws NilObjectException while there
// is none (before the Open event, or after the end of the run).
::Engine& RequireEngine();
