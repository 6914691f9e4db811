#pragma once
#include <QWidget>

// The program's default window: empty and never shown.
class wScreenshotsWindow : public QWidget {
    Q_OBJECT
public:
    wScreenshotsWindow();
    void Layout();
};

// The one default window, created on first use.
wScreenshotsWindow* wScreenshots();
