#pragma once
#include <QImage>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>
#include <functional>
#include <memory>

// A private session bus: a dbus-daemon of the test's own, with nothing to
// start on demand, so no portal of the machine can answer in its place.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

// A desktop portal of our own on that bus, answering the screen-cast and
// screenshot calls the way the real one does (request objects and their
// Response signals) with what the test set up.
class FakePortal {
public:
    struct Stream {
        uint node = 0;
        QRect geometry; // position and size as the portal tells them
        QString id;
    };
    struct Config {
        bool screenCast = true;
        uint screenCastVersion = 4;
        bool screenshot = true;
        uint castAnswer = 0;       // the answer of Start (0 yes, 1 refused, 2 failed)
        // With a Start that fails: the session's Closed signal goes out
        // before the answer, as a desktop that drops the session may do.
        bool closeSessionOnFailure = false;
        uint screenshotAnswer = 0; // the answer of Screenshot
        // Set: Screenshot answers with this file (planted by the test)
        // instead of writing a picture of its own.
        QString shotUri;
        QList<Stream> streams;
        QString tokenPrefix = QStringLiteral("restore-");
        QImage desktop; // what the screenshot portal shows
        int pngQuality = -1; // how it writes it (QImage::save)
        // Gives the descriptor OpenPipeWireRemote hands over; unset: one end
        // of a socket pair with nobody answering behind it.
        std::function<int()> pipeWireFd;
        bool closeRemote = false;
        // Sends a request's Response before the call's own reply, which
        // follows a little later (portals may answer at once).
        bool answerBeforeReply = false;
    };
    // What the portal was asked.
    struct Seen {
        QStringList calls;
        QString restoreTokenAsked;
        uint persistMode = 0;
        bool interactive = true;
        QStringList shotFiles;
        int closedSessions = 0;
    };

    FakePortal(const QString& busAddress, Config config);
    ~FakePortal();
    bool isRegistered() const { return m_registered; }
    Seen seen() const;
    void setDesktop(const QImage& image);
    void setScreenshotAnswer(uint code);

    class Object;

private:
    QThread m_thread;
    Object* m_object = nullptr;
    bool m_registered = false;
};
