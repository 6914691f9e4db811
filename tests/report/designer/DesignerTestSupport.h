#pragma once
#include "../common/ReportCommonTestSupport.h"

#include "platform/Prompter.h"
#include "platform/db/SQLiteDatabase.h"
#include "report/data/DBWrapper.h"
#include "report/common/ccOKCancel.h"
#include "report/designer/inspector/winInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace designertest {

// Answers every dialog without showing it and remembers what was asked.
class Prompter : public platform::Prompter {
public:
    QStringList boxes;                               // MessageBox texts
    QList<platform::MessageDialogSpec> dialogs;      // MessageDialog specs
    std::deque<platform::DialogButton> answers;      // for MessageDialog
    std::deque<QString> inputs;                      // for InputBox; "" = Cancel
    std::deque<QString> files;                       // for OpenFileDialog; "" = Cancel
    QList<platform::InputBoxRequest> inputRequests;
    int fileDialogs = 0;

    // The report engine's own one-line prompt (winInput) is answered from
    // the same inputs, by typing the answer and pressing OK ("" presses
    // Cancel); with no answer queued the prompt is left alone.
    Prompter()
    {
        m_inputTimer.setInterval(10);
        QObject::connect(&m_inputTimer, &QTimer::timeout, [this] {
            auto* w = qobject_cast<OXB_PropertyListKit::winInput*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible())
                return;
            // Only a queued answer is given: a test that drives the prompt
            // itself queues none and is left to do so.
            if (inputs.empty())
                return;
            platform::InputBoxRequest request;
            request.prompt = w->lblPrompt()->text();
            request.okCaption = w->ccOKCancelInstance()->pbLeft()->text();
            inputRequests << request;
            const QString a = inputs.front();
            inputs.pop_front();
            if (a.isEmpty()) {
                w->ccOKCancelInstance()->pbRight()->click();
                return;
            }
            w->txtInput()->setText(a);
            w->ccOKCancelInstance()->pbLeft()->click();
        });
        m_inputTimer.start();
    }

    void MessageBox(const QString& text) override { boxes << text; }
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec& spec) override
    {
        dialogs << spec;
        if (answers.empty())
            return platform::DialogButton::None;
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    QString InputBox(const platform::InputBoxRequest& request) override
    {
        inputRequests << request;
        if (inputs.empty())
            return QString();
        const QString a = inputs.front();
        inputs.pop_front();
        return a;
    }
    QTimer m_inputTimer;
    QString OpenFileDialog(const platform::OpenFileRequest&) override
    {
        ++fileDialogs;
        if (files.empty())
            return QString();
        const QString a = files.front();
        files.pop_front();
        return a;
    }
    // The explanations of the message dialogs, in order.
    QStringList explanations() const
    {
        QStringList out;
        for (const auto& d : dialogs)
            out << d.explanation;
        return out;
    }
};

// A report database: customers and their orders (with a declared key),
// products without any key to the others.
inline QString makeDatabase(const QString& path)
{
    auto db = platform::db::Database::create();
    db->DatabaseFile = path;
    EXPECT_TRUE(db->CreateDatabaseFile());
    db->SQLExecute(QStringLiteral(
        "CREATE TABLE Customers (Id INTEGER PRIMARY KEY, City TEXT, Born DATE);"
        "CREATE TABLE Orders (Id INTEGER PRIMARY KEY, CustomerId INTEGER REFERENCES Customers(Id), Total INTEGER, "
        "Price DOUBLE);"
        "CREATE TABLE Products (Code TEXT, OrderRef INTEGER);"
        "INSERT INTO Customers VALUES (1, 'Paris', '2000-01-01');"));
    EXPECT_FALSE(db->Error()) << db->ErrorMessage().toStdString();
    db->Close();
    return path;
}

// A connected data source on that database with its schema loaded.
inline std::shared_ptr<OXB_DatabaseKit::DBWrapper> openSource(const QString& path)
{
    auto w = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    w->setSQLiteDatabaseFile(path);
    EXPECT_TRUE(w->Connect()) << w->ErrorMessage().toStdString();
    w->LoadSchema(nullptr, false);
    return w;
}

// Runs the action on the modal window that opens next (once the modal loop
// has started).
inline void whenModal(std::function<void(QWidget*)> action)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, tries, poll]() {
        if (QWidget* w = QApplication::activeModalWidget()) {
            action(w);
            return;
        }
        if (++*tries < 200)
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// Settings in a private folder, messages answered by the prompter above.
class DesignerTest : public reporttest::ReportSettingsTest {
protected:
    void SetUp() override
    {
        reporttest::ReportSettingsTest::SetUp();
        m_previous = platform::setPrompter(&ask);
        ASSERT_TRUE(dir.isValid());
        dbPath = makeDatabase(dir.filePath(QStringLiteral("report.db")));
    }
    void TearDown() override
    {
        platform::setPrompter(m_previous);
        reporttest::ReportSettingsTest::TearDown();
    }
    Prompter ask;
    QTemporaryDir dir;
    QString dbPath;

private:
    platform::Prompter* m_previous = nullptr;
};

} // namespace designertest
