#pragma once
#include "ui/WindowSupport.h"

#include <QPointer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QTextEdit;

// The About window: the banner picture, the version and build, and the legal
// notice. One instance at a time, reached through Instance().
class ksAbout : public QWidget {
    Q_OBJECT
public:
    // The accessor: the open About window, or a new one (built, its Open
    // event run, and shown).
    static ksAbout* Instance();
    static ksAbout* Existing();

    QLabel* ImageWell1() const { return m_imageWell; }
    QGroupBox* GroupBox1() const { return m_groupBox; }
    QLabel* Label4() const { return m_label4; }
    QLabel* lblVersion() const { return m_lblVersion; }
    QTextEdit* TextArea1() const { return m_textArea; }
    const ui::MenuHandlers& menuHandlers() const { return m_menuHandlers; }

    // "1.3.2        (build 162)" from the application's version fields.
    static QString VersionText();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    ksAbout();
    void CreateControls();
    void ImageWell1_Open();
    void AddMenuHandlers();
    void Event_Open();

    QLabel* m_imageWell = nullptr;
    QGroupBox* m_groupBox = nullptr;
    QLabel* m_label4 = nullptr;
    QLabel* m_lblVersion = nullptr;
    QTextEdit* m_textArea = nullptr;
    ui::MenuHandlers m_menuHandlers;

    static QPointer<ksAbout> s_instance;
};
