// The report window: its controls, its layout and what it does on its own
// between being filled and being sent, saved or cancelled.
#include "diagnostics/BugReporter.h"

#include "app/AppInfo.h"
#include "app/Kestrome.h"
#include "diagnostics/BugReporterShared.h"
#include "diagnostics/SystemInformation.h"
#include "platform/net/AsyncHttpClient.h"
#include "ui/Anchors.h"
#include "ui/SpellChecker.h"
#include "ui/WindowFit.h"

#include <algorithm>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>
#include <QTimer>

namespace {

// The tab panel, able to tell where its panels go before it is first shown.
class ReportTabPanel : public QTabWidget {
public:
    using QTabWidget::QTabWidget;
    QRect panelRect() const
    {
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
    }
};

QPlainTextEdit* makeTextArea(QWidget* parent)
{
    auto* area = new QPlainTextEdit(parent);
    area->setTabChangesFocus(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Spelling is checked while the user types.
    new ui::SpellChecker(area);
    return area;
}

QLabel* makeLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

void BugReporter::SetCompanyName(const QString& name, bool readOnly)
{
    diagnostics::detail::bugReporterShared().companyName = name;
    diagnostics::detail::bugReporterShared().companyNameReadOnly = readOnly;
}

void BugReporter::SetEmailAddress(const QString& address, bool readOnly)
{
    diagnostics::detail::bugReporterShared().emailAddress = address;
    diagnostics::detail::bugReporterShared().emailAddressReadOnly = readOnly;
}

BugReporter::BugReporter(QWidget* parent) : QDialog(parent)
{
    // Layout: title and window settings.
    setWindowTitle(kBugReporterTitle(QString()));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);
    setSizeGripEnabled(true);
    resize(600, 500);
    setMinimumSize(600, 500);
    setMaximumSize(32000, 32000);
    setAttribute(Qt::WA_DeleteOnClose, false);

    CreateControls();

    // The Open events: the controls' first, then the window's.
    Tab_Open();
    iName_Open();
    iCompany_Open();
    iEmail_Open();
    iComputer_Open();
    iProduct_Open();
    Event_Open();
}

BugReporter::~BugReporter() = default;

void BugReporter::SetReason(const QString& text)
{
    m_Reason->setText(text);
    const int needed = m_Reason->heightForWidth(m_Reason->width());
    // The description box keeps room for a few lines whatever the reason says.
    constexpr int kDescriptionMinimum = 60;
    const int extra = std::min(needed - m_Reason->height(), m_iDescription->height() - kDescriptionMinimum);
    if (extra <= 0)
        return;
    // The reason grows; the description's label and box move down by as
    // much, the box keeping its bottom edge.
    m_panel0Anchors->setGeometry(m_Reason, m_Reason->geometry().adjusted(0, 0, 0, extra));
    m_panel0Anchors->setGeometry(m_StaticText4, m_StaticText4->geometry().translated(0, extra));
    m_panel0Anchors->setGeometry(m_iDescription, m_iDescription->geometry().adjusted(0, extra, 0, 0));
    m_reasonExtra += extra;
}

void BugReporter::CreateControls()
{
    // The tab panel lies on a body that follows the window down to 20 points
    // less than its designed height; in a window smaller than that (a small
    // screen) the body scrolls. The status line and the buttons lie on the
    // row below it, which stays in view.
    constexpr int kBottomRow = 52; // from the tab panel's bottom edge down
    QWidget* body = ui::ScrollingBody(this, QSize(600, 480), kBottomRow);
    m_anchors = new ui::Anchors(body);
    QWidget* row = ui::BottomRow(this);
    m_bottomAnchors = new ui::Anchors(row);
    m_bottomAnchors->resizeContainer(QSize(600, kBottomRow));
    using namespace ui;
    // The control table gives places in window coordinates.
    auto onRow = [&](QWidget* w, int x, int y, int width, int height, int locks) {
        m_bottomAnchors->place(w, QRect(x, y - (500 - kBottomRow), width, height), locks);
    };

    m_Status = makeLabel(row, QString());
    m_Status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont small = m_Status->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_Status->setFont(small);
    onRow(m_Status, 20, 460, 346, 20, LockNone);

    m_SendButton = new QPushButton(kSend(QString()), row);
    onRow(m_SendButton, 485, 460, 95, 20, LockRight | LockBottom);
    m_CancelButton = new QPushButton(kCancel(QString()), row);
    onRow(m_CancelButton, 378, 460, 95, 20, LockRight | LockBottom);
    for (QPushButton* b : {m_SendButton, m_CancelButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    m_Timer1 = new QTimer(this);
    m_Timer1->setInterval(500);
    m_Timer1->setSingleShot(false);
    m_sock = new platform::net::AsyncHttpClient(this);
    m_AutoSendTimer = new QTimer(this);
    m_AutoSendTimer->setInterval(1000);

    auto* tab = new ReportTabPanel(body);
    m_Tab = tab;
    auto* panel0 = new QWidget;
    auto* panel1 = new QWidget;
    m_Tab->addTab(panel0, QStringLiteral("Description"));
    m_Tab->addTab(panel1, QStringLiteral("Your Details"));
    m_anchors->place(m_Tab, QRect(20, 14, 560, 434), LockAll);

    // The control table gives places in window coordinates; the panels start
    // where the tab panel puts its contents.
    const QRect panel = tab->panelRect();
    const QPoint origin = QPoint(20, 14) + panel.topLeft();
    panel0->resize(panel.size());
    panel1->resize(panel.size());
    m_panel0Anchors = new ui::Anchors(panel0);
    m_panel1Anchors = new ui::Anchors(panel1);
    auto on0 = [&](QWidget* w, int x, int y, int width, int height, int locks) {
        m_panel0Anchors->place(w, QRect(QPoint(x, y) - origin, QSize(width, height)), locks);
    };
    auto on1 = [&](QWidget* w, int x, int y, int width, int height, int locks) {
        m_panel1Anchors->place(w, QRect(QPoint(x, y) - origin, QSize(width, height)), locks);
    };

    m_iDescription = makeTextArea(panel0);
    on0(m_iDescription, 40, 134, 520, 136, LockAll);
    m_StaticText4 = makeLabel(panel0, kDescription(QString()));
    on0(m_StaticText4, 40, 102, 520, 20, LockLeft | LockTop | LockRight);
    m_StepLabel = makeLabel(panel0, kReproduce(QString()));
    on0(m_StepLabel, 40, 282, 520, 20, LockLeft | LockRight | LockBottom);
    m_iSteps = makeTextArea(panel0);
    on0(m_iSteps, 40, 314, 520, 117, LockLeft | LockRight | LockBottom);
    m_Reason = makeLabel(panel0, QStringLiteral("Reason..."));
    m_Reason->setWordWrap(true);
    m_Reason->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    on0(m_Reason, 40, 55, 520, 35, LockLeft | LockTop | LockRight);

    m_iName = new QLineEdit(panel1);
    on1(m_iName, 187, 55, 373, 22, LockLeft | LockTop | LockRight);
    m_LabelName = makeLabel(panel1, kNameLabel(QString()));
    on1(m_LabelName, 40, 57, 135, 20, LockLeft | LockTop);
    m_iCompany = new QLineEdit(panel1);
    on1(m_iCompany, 187, 89, 373, 22, LockLeft | LockTop | LockRight);
    m_LabelCompany = makeLabel(panel1, kCompanyLabel(QString()));
    on1(m_LabelCompany, 40, 90, 135, 20, LockLeft | LockTop);
    m_iEmail = new QLineEdit(panel1);
    on1(m_iEmail, 187, 122, 373, 22, LockLeft | LockTop | LockRight);
    m_LabelEmail = makeLabel(panel1, kEmailLabel(QString()));
    on1(m_LabelEmail, 40, 123, 135, 20, LockLeft | LockTop);
    m_iComputer = new QLineEdit(panel1);
    on1(m_iComputer, 187, 155, 373, 22, LockLeft | LockTop | LockRight);
    m_LabelComputer = makeLabel(panel1, kComputer(QString()));
    on1(m_LabelComputer, 40, 156, 135, 20, LockLeft | LockTop);
    m_iProduct = new QLineEdit(panel1);
    on1(m_iProduct, 187, 188, 373, 22, LockLeft | LockTop | LockRight);
    m_LabelProduct = makeLabel(panel1, kProduct(QString()));
    on1(m_LabelProduct, 40, 189, 135, 20, LockLeft | LockTop);
    m_iClassification = new QComboBox(panel1);
    on1(m_iClassification, 187, 221, 373, 20, LockLeft | LockTop | LockRight);
    m_LabelClassification = makeLabel(panel1, kClassification(QString()));
    on1(m_LabelClassification, 40, 222, 135, 20, LockLeft | LockTop);
    m_LabelComment = makeLabel(panel1, QStringLiteral("Comments:"));
    on1(m_LabelComment, 40, 255, 135, 20, LockLeft | LockTop);
    m_iComment = makeTextArea(panel1);
    on1(m_iComment, 187, 254, 373, 177, LockAll);

    // Focus order within each container.
    setTabOrder(m_CancelButton, m_SendButton);
    setTabOrder(m_SendButton, m_Tab);
    setTabOrder(m_iDescription, m_iSteps);
    QWidget* order1[] = {m_iName, m_iCompany, m_iEmail, m_iComputer, m_iProduct, m_iClassification, m_iComment};
    for (size_t i = 1; i < std::size(order1); ++i)
        setTabOrder(order1[i - 1], order1[i]);

    // Events.
    connect(m_SendButton, &QPushButton::clicked, this, &BugReporter::SendButton_Action);
    connect(m_CancelButton, &QPushButton::clicked, this, &BugReporter::CancelButton_Action);
    connect(m_Timer1, &QTimer::timeout, this, &BugReporter::Timer1_Action);
    connect(m_sock, &platform::net::AsyncHttpClient::connected, this, &BugReporter::sock_Connected);
    connect(m_sock, &platform::net::AsyncHttpClient::finished, this, &BugReporter::onSockFinished);
    connect(m_AutoSendTimer, &QTimer::timeout, this, &BugReporter::AutoSendTimer_Action);
    connect(m_Tab, &QTabWidget::currentChanged, this, &BugReporter::Tab_Change);
    connect(m_iDescription, &QPlainTextEdit::textChanged, this, &BugReporter::Tab_Change);
    connect(m_iSteps, &QPlainTextEdit::textChanged, this, &BugReporter::Tab_Change);

    m_Timer1->start();
}

void BugReporter::reject()
{
    // Escape and the close box act as the Cancel button.
    m_CancelButton->click();
}

void BugReporter::closeWindow()
{
    m_Timer1->stop();
    m_AutoSendTimer->stop();
    QDialog::done(QDialog::Rejected);
}

// ------------------------------------------------------------------ Open events

void BugReporter::Tab_Open()
{
    m_Tab->setTabText(0, kTabPanelDescription(QString()));
    m_Tab->setTabText(1, kTabPanelYourDetails(QString()));
}

void BugReporter::iName_Open()
{
    m_iName->setText(diagnostics::SystemInformation::UserName());
}

void BugReporter::iCompany_Open()
{
    m_iCompany->setText(diagnostics::detail::bugReporterShared().companyName);
    m_iCompany->setReadOnly(diagnostics::detail::bugReporterShared().companyNameReadOnly);
}

void BugReporter::iEmail_Open()
{
    m_iEmail->setText(diagnostics::detail::bugReporterShared().emailAddress);
    m_iEmail->setReadOnly(diagnostics::detail::bugReporterShared().emailAddressReadOnly);
}

void BugReporter::iComputer_Open()
{
    m_iComputer->setText(diagnostics::SystemInformation::ComputerName());
}

void BugReporter::iProduct_Open()
{
    if (App())
        m_iProduct->setText(AppInfo::kLongVersion);
}

void BugReporter::Event_Open()
{
    m_AutoSendTimer->setInterval(60000);
    m_AutoSendTimer->setSingleShot(true);
    m_AutoSendTimer->start();
    FixLinuxButtons(this);
    // Centred on the main screen, frame and all, as the other windows of the
    // program open; then kept within the part of the screen a panel or a tray
    // leaves free. (Pushed inside that part from the screen's corner instead,
    // the window would count as placed and stay at the corner.)
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* screen = screens.isEmpty() ? nullptr : screens.first()) {
        const QMargins frame = ui::WindowFrameMargins(this);
        const QRect client = ui::CenteredWindowRect(size(), frame, screen->geometry());
        move(client.topLeft() - QPoint(frame.left(), frame.top()));
    }
    ui::FitToScreen(this);
}

void BugReporter::FixLinuxButtons(QWidget*)
{
    // The buttons need no adjustment on this desktop.
}

// ------------------------------------------------------------------ behaviour

void BugReporter::Tab_Change()
{
    // Any tab change or edit of the description or the steps cancels the
    // automatic send for good.
    m_AutoSendTimer->stop();
}

void BugReporter::SetClassificationBugReport()
{
    const QString rows[] = {QString(), kClassificationNotSet(), kClassificationCrash(), kClassificationApplicationFreezed(),
                            kClassificationDataLoss(), kClassificationSecurityProblem(), kClassificationPerformance(),
                            kClassificationUserInterface(), kClassificationUsability(), kClassificationBug(),
                            kClassificationImportantBug()};
    for (const QString& row : rows)
        m_iClassification->addItem(row);
    m_iClassification->setCurrentIndex(0);
}

void BugReporter::SetClassificationFeatureRequest()
{
    const QString rows[] = {QString(), kClassificationWish(), kFeatureRequest(), kClassificationFeatureOrder()};
    for (const QString& row : rows)
        m_iClassification->addItem(row);
    // No row chosen: the classification reads empty.
    m_iClassification->setCurrentIndex(-1);
}

void BugReporter::DisableSteps()
{
    m_StepLabel->setVisible(false);
    m_iSteps->setVisible(false);
    m_iSteps->setPlainText(QStringLiteral("n/a"));
    QRect r = m_iDescription->geometry();
    r.setHeight(269 - m_reasonExtra); // the same bottom edge below a taller reason
    m_panel0Anchors->setGeometry(m_iDescription, r);
}

void BugReporter::Timer1_Action()
{
    const bool save = seams().altKeyDown() || !HaveInternet;
    m_SendButton->setText(save ? kSave() : kSend());
}

void BugReporter::AutoSendTimer_Action()
{
    if (m_SendButton->isEnabled())
        m_SendButton->click();
}
