#pragma once
#include "AppTestSupport.h"
#include "platform/Exceptions.h"
#include "platform/screen/ScreenSource.h"

#include <QColor>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <functional>

// A monitor list and pictures made up by the test. Grabs may come from the
// capture worker, so what the test reads back takes the lock.
class FakeScreenSource : public platform::screen::ScreenSource {
public:
    FakeScreenSource() { m_previous = platform::screen::setScreenSource(this); }
    ~FakeScreenSource() override { platform::screen::setScreenSource(m_previous); }

    // Adds a display; the picture defaults to the display's own size.
    void add(const QRect& geometry, QSize picture = QSize(), QColor color = Qt::darkCyan)
    {
        platform::screen::Display d;
        d.geometry = geometry;
        d.index = int(m_displays.size());
        d.primary = m_displays.isEmpty();
        m_displays << d;
        m_pictures << (picture.isValid() ? picture : geometry.size());
        m_colors << color;
    }
    void failGrab(int index) { m_failing.insert(index); }
    void throwOnGrab(int index, const QString& message) { m_throwing[index] = message; }

    // Called at the start of every grab (from the thread that grabs), and
    // on the picture before it is handed over.
    std::function<void(int index)> beforeGrab;
    std::function<void(QImage& picture, int index)> paint;
    // As the desktop portal's screenshots: a picture shows the moment it was
    // asked for, however late it comes back.
    bool madeWhenAsked = false;
    bool takenWhenAsked() const override { return madeWhenAsked; }

    QList<platform::screen::Display> displays() override { return m_displays; }
    QImage grab(const platform::screen::Display& display) override
    {
        if (beforeGrab)
            beforeGrab(display.index);
        {
            QMutexLocker lock(&m_mutex);
            m_grabbed << display.index;
        }
        if (m_throwing.contains(display.index))
            throw platform::IOException(m_throwing.value(display.index));
        if (m_failing.contains(display.index))
            return QImage();
        QImage img(m_pictures[display.index], QImage::Format_RGB32);
        img.fill(m_colors[display.index]);
        if (paint)
            paint(img, display.index);
        return img;
    }
    QList<int> grabbed() const
    {
        QMutexLocker lock(&m_mutex);
        return m_grabbed;
    }

private:
    QList<platform::screen::Display> m_displays;
    QList<QSize> m_pictures;
    QList<QColor> m_colors;
    QSet<int> m_failing;
    QHash<int, QString> m_throwing;
    mutable QMutex m_mutex;
    QList<int> m_grabbed;
    platform::screen::ScreenSource* m_previous = nullptr;
};

// The engine of EngineFixture with its settings read, as after the settings step.
class CaptureFixture : public EngineFixture {
public:
    CaptureFixture() { engine().InitSettings(); }
    QString root() const { return QDir(folder()).filePath(QStringLiteral("Zoruvudiror")); }
};
