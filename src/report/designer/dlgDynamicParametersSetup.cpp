#include "report/designer/dlgDynamicParametersSetup.h"

#include "platform/LenientReaders.h"

#include "report/common/ccOKCancel.h"
#include "report/common/modGlobals.h"
#include "report/texts/ReportTexts.h"
#include "report/texts/TextConstants.h"
#include "ui/ProjectPictures.h"
#include "ui/SpellChecker.h"
#include "ui/WindowFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

using namespace OXB_DatabaseKit;

namespace {

bool sameText(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The instruction line of a data type whose bounds can be given; empty for
// a data type without bounds.
QString boundsInstructions(const QString& dataType)
{
    if (sameText(dataType, "Integer"))
        return QStringLiteral("Integer value.  Leave blank for no value.");
    if (sameText(dataType, "double"))
        return QStringLiteral("Double value.  Leave blank for no value.");
    if (sameText(dataType, "Date"))
        return QStringLiteral("Date value.  Leave blank for no value.");
    if (sameText(dataType, "DateTime") || sameText(dataType, "TimeStamp"))
        return QStringLiteral("DateTime value in SQLDateTime format.  Leave blank for no value.");
    return QString();
}

bool isSQLDate(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

bool isSQLDateTime(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid();
}

QFont boldFont(const QWidget* w)
{
    QFont f = w->font();
    f.setBold(true);
    return f;
}

// Cells of the user-value list are edited in place; Tab and Shift+Tab move
// the edit to the next or previous cell as the dialog decides.
class UserValueDelegate : public QStyledItemDelegate {
public:
    UserValueDelegate(dlgDynamicParametersSetup* dialog, QObject* parent)
        : QStyledItemDelegate(parent), m_dialog(dialog)
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_row = index.row();
        m_column = index.column();
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                auto* editor = qobject_cast<QWidget*>(object);
                const bool shift = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
                const int row = m_row, column = m_column;
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_dialog->lstUserValues_CellKeyDown(row, column, QStringLiteral("\t"), shift);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    dlgDynamicParametersSetup* m_dialog;
    mutable int m_row = -1;
    mutable int m_column = -1;
};

} // namespace

dlgDynamicParametersSetup::dlgDynamicParametersSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgDynamicParametersSetup"));
    setWindowTitle(QStringLiteral("Dynamic Parameter Setup"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(600, 416);
    // Below the group box: OK and Cancel, which stay in view. The body is as
    // wide as the group box and its margin need, so that where it scrolls up
    // and down its scroll bar takes the rest of the right margin rather than
    // making it scroll sideways as well.
    constexpr int kBottomRow = 416 - 360;
    m_body = ui::ScrollingBody(this, QSize(580 + 4, 416), kBottomRow);
    CreateControls();
    // The controls' own opening, before a condition is loaded.
    pmInterfaceType_Open();
    lstUserValues_Open();
}

dlgDynamicParametersSetup::~dlgDynamicParametersSetup() = default;

void dlgDynamicParametersSetup::CreateControls()
{
    auto name = [](QWidget* w, const char* n) { w->setObjectName(QLatin1String(n)); };
    auto label = [&](QWidget* parent, const char* n, const QString& text, bool bold, const QRect& r) {
        auto* l = new QLabel(text, parent);
        name(l, n);
        if (bold)
            l->setFont(boldFont(l));
        l->setGeometry(r);
        return l;
    };
    auto field = [&](QWidget* parent, const char* n, const QRect& r) {
        auto* t = new QLineEdit(parent);
        name(t, n);
        t->setMaxLength(100);
        t->setGeometry(r);
        return t;
    };
    auto small = [](QLabel* l) {
        QFont f = l->font();
        f.setPointSize(10);
        l->setFont(f);
    };

    QWidget* row = ui::BottomRow(this);
    ccOKCancel1 = new ccOKCancel(row);
    name(ccOKCancel1, "ccOKCancel1");
    ccOKCancel1->setGeometry(408, 369 - 360, 172, 27);
    Label1 = label(m_body, "Label1", mStrings::Field_Name(), true, QRect(20, 20, 100, 20));
    Label2 = label(m_body, "Label2", mStrings::Data_Type(), true, QRect(320, 20, 100, 20));
    lblFieldName = label(m_body, "lblFieldName", QString(), false, QRect(132, 20, 157, 20));
    lblDataType = label(m_body, "lblDataType", QString(), false, QRect(432, 20, 148, 20));

    GroupBox1 = new QGroupBox(mStrings::Runtime_Data(), m_body);
    name(GroupBox1, "GroupBox1");
    GroupBox1->setFont(boldFont(GroupBox1));
    GroupBox1->setGeometry(20, 61, 560, 296);
    // Controls of the group box are designed in window coordinates.
    const QPoint g(20, 61);
    auto plain = [](QWidget* w) {
        QFont f = w->font();
        f.setBold(false);
        w->setFont(f);
    };

    txtUserLabel = field(GroupBox1, "txtUserLabel", QRect(QPoint(152, 87) - g, QSize(408, 22)));
    plain(txtUserLabel);
    txtUserLabel->setToolTip(QStringLiteral("This is the label the user will see at runtime"));
    Label3 = label(GroupBox1, "Label3", mStrings::User_Label(), true, QRect(QPoint(40, 88) - g, QSize(112, 20)));

    cvsMinMax = new QWidget(GroupBox1);
    name(cvsMinMax, "cvsMinMax");
    cvsMinMax->setGeometry(QRect(QPoint(40, 153) - g, QSize(520, 84)));
    cvsMinMax->hide();
    Label4 = label(cvsMinMax, "Label4", mStrings::Min_Value(), true, QRect(2, 5, 85, 20));
    txtMinValue = field(cvsMinMax, "txtMinValue", QRect(114, 4, 273, 22));
    plain(txtMinValue);
    Label5 = label(cvsMinMax, "Label5", mStrings::Max_Value(), true, QRect(2, 34, 85, 20));
    txtMaxValue = field(cvsMinMax, "txtMaxValue", QRect(114, 33, 273, 22));
    plain(txtMaxValue);
    lblInstructions = label(cvsMinMax, "lblInstructions", QString(), false, QRect(114, 56, 406, 20));
    plain(lblInstructions);
    small(lblInstructions);

    Label6 = label(GroupBox1, "Label6", mStrings::Interface_Type(), true, QRect(QPoint(40, 121) - g, QSize(112, 20)));
    pmInterfaceType = new QComboBox(GroupBox1);
    name(pmInterfaceType, "pmInterfaceType");
    plain(pmInterfaceType);
    pmInterfaceType->setGeometry(QRect(QPoint(152, 120) - g, QSize(228, 20)));

    cvsUserList = new QWidget(m_body);
    name(cvsUserList, "cvsUserList");
    cvsUserList->setGeometry(40, 487, 520, 202);
    cvsUserList->hide();
    lstUserValues = new QTreeWidget(cvsUserList);
    name(lstUserValues, "lstUserValues");
    lstUserValues->setGeometry(7, 6, 462, 189);
    lstUserValues->setColumnCount(2);
    lstUserValues->setRootIsDecorated(false);
    lstUserValues->setSelectionMode(QAbstractItemView::SingleSelection);
    lstUserValues->setSortingEnabled(false);
    lstUserValues->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstUserValues->header()->setSectionsMovable(false);
    lstUserValues->header()->setSectionResizeMode(QHeaderView::Stretch);
    lstUserValues->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::SelectedClicked);
    lstUserValues->setItemDelegate(new UserValueDelegate(this, lstUserValues));
    btnRemove = new QPushButton(cvsUserList);
    name(btnRemove, "btnRemove");
    btnRemove->setGeometry(481, 149, 22, 22);
    btnRemove->setAutoDefault(false);
    if (const PicturePtr pic = picDelete())
        btnRemove->setIcon(pic->icon());
    btnRemove->setEnabled(false);
    btnAdd = new QPushButton(cvsUserList);
    name(btnAdd, "btnAdd");
    btnAdd->setGeometry(481, 115, 22, 22);
    btnAdd->setAutoDefault(false);
    if (const PicturePtr pic = picAdd())
        btnAdd->setIcon(pic->icon());

    cvsQuery = new QWidget(m_body);
    name(cvsQuery, "cvsQuery");
    cvsQuery->setGeometry(-231, -217, 520, 155);
    cvsQuery->hide();
    Label7 = label(cvsQuery, "Label7", mStrings::SQL_Query_(), true, QRect(2, 5, 85, 20));
    txtQuery = new QPlainTextEdit(cvsQuery);
    name(txtQuery, "txtQuery");
    txtQuery->setGeometry(90, 4, 419, 66);
    txtQuery->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtQuery->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtQuery->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtQuery->setTabChangesFocus(true);
    new ui::SpellChecker(txtQuery);
    lblInstructions1 = label(cvsQuery, "lblInstructions1", mStrings::The_SQL_Query_Must_Bring_back(), false,
                             QRect(90, 72, 419, 42));
    lblInstructions1->setWordWrap(true);
    small(lblInstructions1);
    chkOptionalSelect = new QCheckBox(mStrings::OptionalSelection(), cvsQuery);
    name(chkOptionalSelect, "chkOptionalSelect");
    chkOptionalSelect->setGeometry(90, 115, 312, 20);

    setTabOrder(ccOKCancel1->pbLeft(), ccOKCancel1->pbRight());
    setTabOrder(ccOKCancel1->pbRight(), txtUserLabel);
    setTabOrder(txtUserLabel, txtMinValue);
    setTabOrder(txtMinValue, txtMaxValue);
    setTabOrder(txtMaxValue, pmInterfaceType);
    setTabOrder(pmInterfaceType, lstUserValues);
    setTabOrder(lstUserValues, btnRemove);
    setTabOrder(btnRemove, btnAdd);
    setTabOrder(btnAdd, txtQuery);
    setTabOrder(txtQuery, chkOptionalSelect);

    connect(ccOKCancel1, &ccOKCancel::CancelClicked, this, &dlgDynamicParametersSetup::ccOKCancel1_CancelClicked);
    connect(ccOKCancel1, &ccOKCancel::OKClicked, this, &dlgDynamicParametersSetup::ccOKCancel1_OKClicked);
    connect(pmInterfaceType, &QComboBox::currentIndexChanged, this,
            &dlgDynamicParametersSetup::pmInterfaceType_Change);
    connect(lstUserValues, &QTreeWidget::itemSelectionChanged, this,
            &dlgDynamicParametersSetup::lstUserValues_Change);
    connect(btnRemove, &QPushButton::clicked, this, &dlgDynamicParametersSetup::btnRemove_Action);
    connect(btnAdd, &QPushButton::clicked, this, &dlgDynamicParametersSetup::btnAdd_Action);
}

void dlgDynamicParametersSetup::pmInterfaceType_Open()
{
    const QSignalBlocker block(pmInterfaceType);
    pmInterfaceType->clear();
    modPopupMenuExtends::AddRowAndTag(pmInterfaceType, mStrings::Default(), QStringLiteral("Default"));
    modPopupMenuExtends::AddRowAndTag(pmInterfaceType, mStrings::User_Supplied_List(), QStringLiteral("User"));
    modPopupMenuExtends::AddRowAndTag(pmInterfaceType, mStrings::Query_List(), QStringLiteral("Query"));
    pmInterfaceType->setCurrentIndex(-1);
}

void dlgDynamicParametersSetup::lstUserValues_Open()
{
    lstUserValues->setHeaderLabels({mStrings::Row(), mStrings::Tag()});
}

void dlgDynamicParametersSetup::Prepare(QueryCondition& condition)
{
    moQueryCondition = &condition;
    Load();
}

void dlgDynamicParametersSetup::Display(QueryCondition& condition)
{
    Prepare(condition);
    setWindowModality(Qt::ApplicationModal);
    exec();
}

void dlgDynamicParametersSetup::Load()
{
    QueryCondition& c = *moQueryCondition;
    lblFieldName->setText(c.Field);
    lblDataType->setText(c.TypeField(2));
    modPopupMenuExtends::SetFromTag(pmInterfaceType, c.sInterfaceType);
    // A parameter not set up yet (or with a kind no row offers) starts as
    // "Default", the kind a report file means when it names none.
    if (pmInterfaceType->currentIndex() < 0)
        modPopupMenuExtends::SetFromTag(pmInterfaceType, QStringLiteral("Default"));
    txtUserLabel->setText(c.sUserLabel);
    chkOptionalSelect->setChecked(c.bOptionalSelect);
}

void dlgDynamicParametersSetup::pmInterfaceType_Change()
{
    Handle_SetupChange();
}

void dlgDynamicParametersSetup::Handle_SetupChange()
{
    if (pmInterfaceType->currentIndex() < 0)
        return;
    cvsMinMax->hide();
    cvsUserList->hide();
    cvsQuery->hide();
    const QString tag = pmInterfaceType->currentData().toString();
    if (sameText(tag, "Default"))
        Setup_Default();
    else if (sameText(tag, "User"))
        Setup_User();
    else if (sameText(tag, "Query"))
        Setup_Query();
}

void dlgDynamicParametersSetup::movePane(QWidget* pane)
{
    QWidget* parent = pane->parentWidget();
    pane->move(parent == m_body ? QPoint(kPaneLeft, kPaneTop) : parent->mapFrom(m_body, QPoint(kPaneLeft, kPaneTop)));
    pane->show();
    pane->raise();
}

void dlgDynamicParametersSetup::Setup_Default()
{
    const QString text = boundsInstructions(lblDataType->text());
    if (text.isEmpty() || !moQueryCondition)
        return;
    movePane(cvsMinMax);
    txtMinValue->setText(moQueryCondition->sMin);
    txtMaxValue->setText(moQueryCondition->sMax);
    lblInstructions->setText(text);
}

void dlgDynamicParametersSetup::Setup_User()
{
    movePane(cvsUserList);
    lstUserValues->clear();
    if (!moQueryCondition)
        return;
    for (const auto& pair : moQueryCondition->aroUserValues) {
        auto* item = new QTreeWidgetItem(QStringList{pair.first.toString(), pair.second.toString()});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        lstUserValues->addTopLevelItem(item);
    }
}

void dlgDynamicParametersSetup::Setup_Query()
{
    movePane(cvsQuery);
    if (moQueryCondition)
        txtQuery->setPlainText(moQueryCondition->sQuery);
}

void dlgDynamicParametersSetup::btnAdd_Action()
{
    auto* item = new QTreeWidgetItem(QStringList{QStringLiteral("New User Value"), QStringLiteral("New User Tag")});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    lstUserValues->addTopLevelItem(item);
    lstUserValues->editItem(item, 0);
}

void dlgDynamicParametersSetup::btnRemove_Action()
{
    const QList<QTreeWidgetItem*> selected = lstUserValues->selectedItems();
    if (selected.isEmpty())
        return;
    delete selected.first();
}

void dlgDynamicParametersSetup::lstUserValues_Change()
{
    btnRemove->setEnabled(!lstUserValues->selectedItems().isEmpty());
}

bool dlgDynamicParametersSetup::lstUserValues_CellKeyDown(int row, int column, const QString& key, bool shift)
{
    if (key != QLatin1String("\t"))
        return false;
    const int last = lstUserValues->topLevelItemCount() - 1;
    if (last < 0)
        return false;
    int r = row, c = column;
    if (!shift) {
        if (column == 0)
            c = 1;
        else {
            r = row < last ? row + 1 : 0;
            c = 0;
        }
    } else {
        if (column == 1)
            c = 0;
        else {
            r = row > 0 ? row - 1 : last;
            c = 1;
        }
    }
    QTreeWidgetItem* item = lstUserValues->topLevelItem(r);
    lstUserValues->setCurrentItem(item, c);
    lstUserValues->editItem(item, c);
    return true;
}

void dlgDynamicParametersSetup::ccOKCancel1_OKClicked()
{
    if (!Validate())
        return;
    Save();
    accept();
}

void dlgDynamicParametersSetup::ccOKCancel1_CancelClicked()
{
    QDialog::reject();
}

void dlgDynamicParametersSetup::reject()
{
    // Escape and a close by the window manager leave like Cancel.
    QDialog::reject();
}

void dlgDynamicParametersSetup::Save()
{
    QueryCondition& c = *moQueryCondition;
    c.bOptionalSelect = chkOptionalSelect->isChecked();
    const QString tag = pmInterfaceType->currentData().toString();
    c.sInterfaceType = tag;
    c.sUserLabel = txtUserLabel->text();
    if (sameText(tag, "Default")) {
        if (!boundsInstructions(lblDataType->text()).isEmpty()) {
            c.sMin = txtMinValue->text();
            c.sMax = txtMaxValue->text();
        }
    } else if (sameText(tag, "User")) {
        QVector<QPair<QVariant, QVariant>> values;
        for (int i = 0; i < lstUserValues->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = lstUserValues->topLevelItem(i);
            values.append({QVariant(item->text(0)), QVariant(item->text(1))});
        }
        c.aroUserValues = values;
    } else if (sameText(tag, "Query")) {
        c.sQuery = txtQuery->toPlainText();
    }
}

// ---------------------------------------------------------------- validation

bool dlgDynamicParametersSetup::Validate()
{
    if (pmInterfaceType->currentIndex() < 0) {
        modGlobals::MessageBox(mStrings::Validation_Error(), mStrings::You_must_have_an_interface_type());
        return false;
    }
    const QString tag = pmInterfaceType->currentData().toString();
    if (sameText(tag, "Default"))
        return Validate_Default();
    if (sameText(tag, "User"))
        return Validate_UserList();
    if (sameText(tag, "Query"))
        return Validate_Query();
    return true;
}

bool dlgDynamicParametersSetup::Validate_Default()
{
    const QString type = lblDataType->text();
    struct Bound {
        QLineEdit* field;
        QString numberText, dateText, dateTimeText;
    };
    const Bound bounds[] = {
        {txtMinValue, mStrings::The_Min_value_Is_Not_A_Numeric_Value(),
         mStrings::The_Min_Value_Not_Recognized_Date_Format(), mStrings::The_Min_Value_Not_Recognized_DateTime_Format()},
        {txtMaxValue, mStrings::The_Max_value_Is_Not_A_Numeric_Value(),
         mStrings::The_Max_Value_Not_Recognized_Date_Format(), mStrings::The_Max_Value_Not_Recognized_DateTime_Format()},
    };
    const bool numeric = sameText(type, "Integer") || sameText(type, "double");
    const bool date = sameText(type, "Date");
    const bool dateTime = sameText(type, "DateTime") || sameText(type, "Timestamp");
    if (!numeric && !date && !dateTime)
        return true;
    for (const Bound& b : bounds) {
        const QString typed = b.field->text();
        const QString trimmed = typed.trimmed();
        if (trimmed.isEmpty())
            continue;
        bool ok = true;
        QString problem;
        if (numeric) {
            ok = platform::isNumericText(trimmed); // the rule the run-time prompt reads typed numbers by
            problem = b.numberText;
        } else if (date) {
            ok = isSQLDate(typed);
            problem = b.dateText;
        } else {
            ok = isSQLDateTime(typed);
            problem = b.dateTimeText;
        }
        if (!ok) {
            modGlobals::MessageBox(mStrings::Validation_Error(), problem);
            b.field->setFocus();
            return false;
        }
    }
    return true;
}

bool dlgDynamicParametersSetup::Validate_UserList()
{
    if (lstUserValues->topLevelItemCount() == 0) {
        modGlobals::MessageBox(mStrings::Validation_Error(), mStrings::The_User_List_Has_No_members());
        return false;
    }
    for (int i = 0; i < lstUserValues->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lstUserValues->topLevelItem(i);
        for (int column = 0; column < 2; ++column) {
            if (!item->text(column).trimmed().isEmpty())
                continue;
            modGlobals::MessageBox(mStrings::Validation_Error(), column == 0 ? mStrings::The_user_Text_Cannot_Be_Blank()
                                                                             : mStrings::The_user_tax_Cannot_Be_Blank());
            lstUserValues->setCurrentItem(item, column);
            lstUserValues->editItem(item, column);
            return false;
        }
    }
    return true;
}

bool dlgDynamicParametersSetup::Validate_Query()
{
    static const QPair<QChar, QChar> quotes[] = {
        {QChar(0x201C), QLatin1Char('"')},  {QChar(0x201D), QLatin1Char('"')},  {QChar(0x2018), QLatin1Char('\'')},
        {QChar(0x2019), QLatin1Char('\'')}, {QChar(0x201A), QLatin1Char('\'')}, {QChar(0x201E), QLatin1Char('"')},
    };
    QString q = txtQuery->toPlainText();
    const QString typed = q;
    for (const auto& [curly, straight] : quotes)
        q.replace(curly, straight);
    if (q != typed)
        txtQuery->setPlainText(q);

    const qsizetype p = q.indexOf(QLatin1String("select"), 0, Qt::CaseInsensitive);
    if (p < 0) {
        modGlobals::MessageBox(mStrings::Validation_Error(), mStrings::The_SQL_Query_Is_Missing_Select());
        return false;
    }
    const qsizetype f = q.indexOf(QLatin1String("from"), 0, Qt::CaseInsensitive);
    if (f < 0) {
        modGlobals::MessageBox(mStrings::Validation_Error(), mStrings::The_SQL_Query_Is_Missing_the_From());
        return false;
    }
    // Everything between the first "select" and the first "from"; nothing when
    // the "from" comes first or overlaps the "select".
    const qsizetype length = f - p - 6;
    const QString fieldList = length > 0 ? q.mid(p + 6, length).trimmed() : QString();
    const qsizetype parts = fieldList.isEmpty() ? 0 : fieldList.split(QLatin1Char(',')).size();
    if (parts < 2) {
        modGlobals::MessageBox(mStrings::Validation_Error(),
                               reporttexts::Fill(mStrings::The_SQL_Query_Must_Have_Two_Fields_In_the_Query(),
                                                 QString::number(parts)));
        return false;
    }
    return true;
}
