#pragma once
// A shown grid on the offscreen platform, with helpers that find cells and
// answer the grid's choosers.

#include "propgrid/MarloxPropertyList.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

// Canned answers for the colour, file and folder choosers.
class FakeChoosers : public PropertyGridChoosers {
public:
    std::deque<std::optional<QColor>> colors;
    std::deque<QString> files;
    std::deque<QString> folders;
    QStringList prompts;
    QStringList startFolders;

    std::optional<QColor> chooseColor(QWidget*, const QColor& initial, const QString& prompt) override
    {
        prompts << prompt;
        lastInitial = initial;
        if (colors.empty())
            return std::nullopt;
        auto c = colors.front();
        colors.pop_front();
        return c;
    }
    QString chooseFile(QWidget*, const QString& prompt, const QString& start) override
    {
        prompts << prompt;
        startFolders << start;
        if (files.empty())
            return QString();
        QString f = files.front();
        files.pop_front();
        return f;
    }
    QString chooseFolder(QWidget*, const QString& prompt, const QString& start) override
    {
        prompts << prompt;
        startFolders << start;
        if (folders.empty())
            return QString();
        QString f = folders.front();
        folders.pop_front();
        return f;
    }
    QColor lastInitial;
};

struct ValueChangeLog {
    QList<PropertyListChild*> rows;
    QStringList tags;
};

class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid = std::make_unique<MarloxPropertyList>();
        grid->resize(420, 600);
        choosers = std::make_shared<FakeChoosers>();
        grid->setChoosers(choosers);
        QObject::connect(grid.get(), &MarloxPropertyList::ValueChange, grid.get(),
                         [this](PropertyListChild* row, const QString& tag) {
                             changes.rows << row;
                             changes.tags << tag;
                         });
    }
    void TearDown() override { grid.reset(); }

    void show()
    {
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    PropertyListHeaderPtr header(const QString& text, bool visible = true)
    {
        return PropertyListHeader::Create(text, grid.get(), visible);
    }

    PropertyListChildPtr row(const PropertyListHeaderPtr& h, const QString& name, const QString& value, qint64 type,
                             const QList<Pair>& items = {}, bool visible = true)
    {
        auto c = std::make_shared<PropertyListChild>(name, value, type, visible, items);
        h->Children.append(c);
        return c;
    }

    // The centre of a cell in viewport coordinates.
    QPoint cellCentre(int row, int column) const
    {
        QTreeWidgetItem* item = grid->RowItem(row);
        const QRect r = grid->visualItemRect(item);
        const int x = grid->header()->sectionViewportPosition(column) + grid->header()->sectionSize(column) / 2;
        return QPoint(x, r.center().y());
    }

    void click(int row, int column)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(row, column));
    }

    void doubleClick(int row, int column)
    {
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(row, column));
    }

    // Runs fn on the next modal window or pop-up once it is up.
    static void whenModal(std::function<void(QWidget*)> fn)
    {
        auto tries = std::make_shared<int>(0);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [fn, tries, poll] {
            QWidget* w = QApplication::activePopupWidget();
            if (!w)
                w = QApplication::activeModalWidget();
            if (w && w->isVisible()) {
                fn(w);
                return;
            }
            if (++*tries < 200)
                QTimer::singleShot(10, *poll);
        };
        QTimer::singleShot(0, *poll);
    }

    std::unique_ptr<MarloxPropertyList> grid;
    std::shared_ptr<FakeChoosers> choosers;
    ValueChangeLog changes;
};

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
