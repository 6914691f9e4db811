#include "report/preview/PreviewCC.h"
#include "report/preview/PreviewRunFactory.h"

#include "platform/AppLog.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "platform/net/MimeMessage.h"
#include "report/common/PreferencesModule.h"
#include "report/common/modGlobals.h"
#include "report/common/winPreferences.h"
#include "report/data/DBWrapper.h"
#include "report/data/QueryCondition.h"
#include "report/design/PrintBand.h"
#include "report/design/PrintField.h"
#include "report/pages/Page.h"
#include "report/preview/dlgParameterAskUser.h"
#include "report/designer/inspector/winInput.h"
#include "report/render/CSVRenderer.h"
#include "report/render/PDFRenderer.h"
#include "report/render/ZRP_VorlenViewer.h"
#include "report/run/DataArrayZRP.h"
#include "report/run/ZRP_Thread.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"
#include "ui/BusyWheel.h"
#include "ui/ScrollSteps.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <memory>

using namespace ZRP_Vorlen;

namespace {

// The report run object, unless a host or a test installs another maker.
ReportRunFactory& defaultFactory()
{
    static ReportRunFactory factory = ReportZRPRunFactory();
    return factory;
}

// Ends a worker whose stop was asked for; the thread reports it as "Killed".
struct RunStopped : std::exception {
    const char* what() const noexcept override { return "the report run was stopped"; }
};

QLabel* label(QWidget* parent, const QString& text, int pointSize, bool bold, Qt::Alignment align)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    if (pointSize > 0)
        f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

void scrollSettings(QScrollBar* bar)
{
    bar->setRange(0, 100);
    bar->setValue(0);
    // The viewer keeps the page step at what it shows of the page.
    ui::SetScrollSteps(bar, bar->orientation() == Qt::Vertical ? bar->height() : bar->width());
    bar->setTracking(true);
}

// The leading number of a text as a number, 0 when it starts with none.
double leadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    const int digitsStart = i;
    while (i < t.size() && t[i].isDigit())
        ++i;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && t[i].isDigit())
            ++i;
    }
    if (i == digitsStart)
        return 0;
    bool ok = false;
    const double v = t.left(i).toDouble(&ok);
    return ok ? v : 0;
}

QString exceptionMessage(const std::exception& e)
{
    if (const auto* r = dynamic_cast<const platform::RuntimeException*>(&e))
        return r->Message();
    return QString::fromUtf8(e.what());
}

View unitView()
{
    View view;
    view.ViewLeft = 0;
    view.ViewTop = 0;
    view.Scale = 1.0;
    return view;
}

} // namespace

// One PDF save in the background: the worker renders the document (its
// pages are only read, as the writers' threads read them) into a save file
// that is committed whole or not at all. The worker touches no widget; the
// panel learns the end from the thread's finished signal, queued to it.
struct PreviewCC::PdfSave {
    QString path;
    DocumentPtr doc;
    int pages = 0;
    std::shared_ptr<ZRP_VorlenDynaPDF::Renderer::Progress> progress =
        std::make_shared<ZRP_VorlenDynaPDF::Renderer::Progress>();
    QPointer<QThread> thread;
    // Written by the worker, read once it has finished.
    bool saved = false;
    QString reason;

    void run()
    {
        try {
            ZRP_VorlenDynaPDF::Renderer renderer(path);
            renderer.setProgress(progress);
            doc->Render(&renderer, unitView());
            saved = true;
        } catch (const std::exception& e) {
            reason = exceptionMessage(e);
        } catch (...) {
            reason = QStringLiteral("an unknown error");
        }
        // Stopped because its window closed or the program quits: no one is told but the log.
        if (progress->stop)
            platform::DebugLog(saved ? QStringLiteral("PDF saved before the save could stop: ") + path
                                     : QStringLiteral("PDF save stopped, nothing written: ") + path);
    }
};

void PreviewCC::setDefaultRunFactory(ReportRunFactory factory)
{
    defaultFactory() = std::move(factory);
}

PreviewCC::PreviewCC(QWidget* parent) : QWidget(parent), m_runFactory(defaultFactory())
{
    m_anchors = new ui::Anchors(this);
    resize(852, 792);
    const int T = ui::LockTop, L = ui::LockLeft, R = ui::LockRight, B = ui::LockBottom;

    m_ctlViewer = new ZRP_VorlenViewer(this);
    // A click on the page, or Tab, lets the keys scroll it.
    m_ctlViewer->setFocusPolicy(Qt::StrongFocus);
    m_anchors->place(m_ctlViewer, QRect(0, 25, 852, 768), L | T | R | B);
    m_vScroll = new QScrollBar(Qt::Vertical, m_ctlViewer);
    m_vScroll->setGeometry(817, 45 - 25, 15, 640);
    scrollSettings(m_vScroll);
    m_hScroll = new QScrollBar(Qt::Horizontal, m_ctlViewer);
    m_hScroll->setGeometry(20, 758 - 25, 492, 15);
    scrollSettings(m_hScroll);

    m_rptThread = new ReportRun::ZRP_Thread(this);
    m_tmrReportDone = new QTimer(this);
    m_tmrReportDone->setInterval(1000);
    m_tmrReportDone->setSingleShot(true);
    m_tmrStartReport = new QTimer(this);
    m_tmrStartReport->setInterval(100);
    m_tmrStartReport->setSingleShot(true);

    m_cvsMessage = new QWidget(this);
    m_anchors->place(m_cvsMessage, QRect(314, -235, 224, 83), T | R);
    m_progressWheel1 = new BusyWheel(m_cvsMessage);
    m_label2 = label(m_cvsMessage, mStrings::Generating_Report(), 16, true, Qt::AlignLeft);
    m_label2->setWordWrap(true);
    m_lblMsg = label(m_cvsMessage, QString(), 10, false, Qt::AlignLeft);
    layoutMessagePanel();
    m_cvsMessage->hide();

    m_label3 = label(this, mStrings::Scale(), 0, true, Qt::AlignHCenter);
    m_anchors->place(m_label3, QRect(643, 2, 66, 19), T | R);
    m_pmSize = new QComboBox(this);
    m_anchors->place(m_pmSize, QRect(721, 2, 130, 21), T | R);
    m_lblNoDocument = label(this, mStrings::no_document(), 0, true, Qt::AlignLeft);
    m_anchors->place(m_lblNoDocument, QRect(0, 0, 244, 20), L | T);

    m_cvsPageControls = new QWidget(this);
    m_anchors->place(m_cvsPageControls, QRect(0, 0, 245, 27), L | T);
    m_lblMaxPages = label(m_cvsPageControls, QStringLiteral("x/y"), 0, true, Qt::AlignLeft);
    m_lblMaxPages->setGeometry(126, 3, 60, 20);
    m_txtPageNumber = new QLineEdit(m_cvsPageControls);
    m_txtPageNumber->setGeometry(64, 2, 60, 22);
    m_txtPageNumber->setAlignment(Qt::AlignRight);
    m_txtPageNumber->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The page is never mirrored and neither are its controls: previous
    // stands on the left and points left. Right-to-left text would show "<"
    // as ">", so each arrow is set between left-to-right marks.
    m_pbPrev = new QPushButton(QStringLiteral("\u200E<\u200E"), m_cvsPageControls);
    m_pbPrev->setGeometry(2, 2, 59, 20);
    m_pbNext = new QPushButton(QStringLiteral("\u200E>\u200E"), m_cvsPageControls);
    m_pbNext->setGeometry(185, 3, 59, 20);
    m_cvsPageControls->hide();

    // The progress of a PDF save, in the bar over the page between the page
    // controls and the scale.
    m_pdfProgress = new QProgressBar(this);
    m_pdfProgress->setObjectName(QStringLiteral("pdfProgress"));
    m_pdfProgress->setTextVisible(true);
    m_anchors->place(m_pdfProgress, QRect(255, 3, 378, 20), L | T | R);
    m_pdfProgress->hide();
    m_tmrPdfProgress = new QTimer(this);
    m_tmrPdfProgress->setInterval(100);

    m_rptThreadNoDatabase = new ReportRun::ZRP_Thread(this);
    m_sockEmail = new platform::net::SmtpSender(this);

    connect(m_ctlViewer, &ZRP_VorlenBaseViewer::Open, this, &PreviewCC::ctlViewer_Open);
    connect(m_ctlViewer, &ZRP_VorlenBaseViewer::ObjectSelected, this, &PreviewCC::ctlViewer_ObjectSelected);
    connect(m_rptThread, &ReportRun::ZRP_Thread::UIUpdate, this, &PreviewCC::rptThread_UIUpdate);
    connect(m_rptThread, &ReportRun::ZRP_Thread::HandleEvent, this, &PreviewCC::rptThread_HandleEvent);
    connect(m_tmrReportDone, &QTimer::timeout, this, &PreviewCC::tmrReportDone_Action);
    connect(m_tmrStartReport, &QTimer::timeout, this, &PreviewCC::tmrStartReport_Action);
    connect(m_pmSize, &QComboBox::currentIndexChanged, this, &PreviewCC::pmSize_Change);
    m_txtPageNumber->installEventFilter(this);
    connect(m_pbPrev, &QPushButton::clicked, this, &PreviewCC::pbPrev_Action);
    connect(m_pbNext, &QPushButton::clicked, this, &PreviewCC::pbNext_Action);
    connect(m_rptThreadNoDatabase, &ReportRun::ZRP_Thread::UIUpdate, this, &PreviewCC::rptThreadNoDatabase_UIUpdate);
    connect(m_rptThreadNoDatabase, &ReportRun::ZRP_Thread::HandleEvent, this,
        &PreviewCC::rptThreadNoDatabase_HandleEvent);
    connect(m_sockEmail, &platform::net::SmtpSender::finished, this, &PreviewCC::smtpFinished);
    connect(m_tmrPdfProgress, &QTimer::timeout, this, &PreviewCC::showPdfProgress);

    m_parameterPrompt = [](const QVector<OXB_DatabaseKit::QueryConditionPtr>& conditions,
                            const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db, QWidget* parent) {
        dlgParameterAskUser dialog(parent);
        return dialog.Display(conditions, db, parent);
    };
    m_addressPrompt = [this](const QString& preset) -> std::optional<QString> {
        // The report engine's one-line prompt; it refuses a blank address itself.
        OXB_PropertyListKit::winInput dialog(window());
        if (!preset.isEmpty())
            dialog.txtInput()->setText(preset);
        const QString address = dialog.GetInput(mStrings::Input_the_Email_address(), mStrings::OK(), mStrings::Cancel(),
                                                mStrings::Email_Required(), false);
        if (dialog.bCancelled)
            return std::nullopt;
        return address;
    };
    m_launcher = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    m_showPreferences = [] {
        winPreferences w;
        w.exec();
    };

    // The controls open: the zoom pop-up gets its rows, none selected.
    pmSize_Open();
}

PreviewCC::~PreviewCC()
{
    // A PDF save still running is stopped: it writes nothing and ends on its own.
    if (m_pdfSave)
        m_pdfSave->progress->stop = true;
    // The workers hold the run objects; they end before the members go.
    m_rptThread->RequestStop();
    m_rptThreadNoDatabase->RequestStop();
    m_rptThread->wait();
    m_rptThreadNoDatabase->wait();
}

bool PreviewCC::PageControlsVisible() const
{
    return !m_cvsPageControls->isHidden();
}

// ---------------------------------------------------------------- display

void PreviewCC::ctlViewer_Open()
{
    m_ctlViewer->setVerticalScrollbar(m_vScroll);
    m_ctlViewer->setHorizontalScrollbar(m_hScroll);
}

void PreviewCC::ctlViewer_ObjectSelected(const ItemPtr& item, const GroupPtr& group)
{
    Q_EMIT ObjectSelected(item, group);
}

void PreviewCC::DisplayPage()
{
    const DocumentPtr doc = m_ctlViewer->Document();
    if (!doc) {
        m_cvsPageControls->hide();
        m_lblNoDocument->show();
        return;
    }
    m_cvsPageControls->show();
    m_lblNoDocument->hide();
    m_txtPageNumber->setFocus(Qt::OtherFocusReason);
    m_txtPageNumber->setText(QString::number(m_ctlViewer->CurrentPage() + 1));
    m_txtPageNumber->selectAll();
    m_lblMaxPages->setText(QStringLiteral("/") + QString::number(doc->PageCount()));
}

void PreviewCC::pmSize_Open()
{
    const QSignalBlocker block(m_pmSize);
    m_pmSize->clear();
    for (const QString& row : {QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
             QStringLiteral("100%"), QStringLiteral("200%"), mStrings::Fit_Width(), mStrings::Fit_Page()})
        m_pmSize->addItem(row);
    m_pmSize->setCurrentIndex(-1);
}

void PreviewCC::pmSize_Change()
{
    const QString text = m_pmSize->currentIndex() < 0 ? QString() : m_pmSize->currentText();
    const auto is = [&](const QString& s) { return text.compare(s, Qt::CaseInsensitive) == 0; };
    if (text.isEmpty())
        return;
    if (is(QStringLiteral("25%")))
        m_ctlViewer->setScale(0.25);
    else if (is(QStringLiteral("50%")))
        m_ctlViewer->setScale(0.5);
    else if (is(QStringLiteral("75%")))
        m_ctlViewer->setScale(0.75);
    else if (is(QStringLiteral("100%")))
        m_ctlViewer->setScale(1.0);
    else if (is(QStringLiteral("200%")))
        m_ctlViewer->setScale(2.0);
    else if (is(mStrings::Fit_Width()) || is(mStrings::Fit_Page())) {
        // A fit needs a page to measure; without one the choice waits for the
        // next pick.
        const DocumentPtr doc = m_ctlViewer->Document();
        const qint64 page = m_ctlViewer->CurrentPage();
        if (!doc || page < 0 || page >= doc->PageCount())
            return;
        if (is(mStrings::Fit_Width()))
            m_ctlViewer->SetScaleFitWidth();
        else
            m_ctlViewer->SetScaleFitPage();
    }
}

bool PreviewCC::txtPageNumber_KeyDown(const QString& key)
{
    if (!key.isEmpty() && (key.at(0).unicode() == 13 || key.at(0).unicode() == 3)) {
        const double wanted = std::trunc(leadingNumber(m_txtPageNumber->text()) - 1);
        if (wanted >= -1e15 && wanted <= 1e15)
            m_ctlViewer->GotoPage(static_cast<qint64>(wanted));
        DisplayPage();
    }
    return false;
}

void PreviewCC::txtPageNumber_GotFocus()
{
    m_txtPageNumber->selectAll();
}

bool PreviewCC::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_txtPageNumber) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            QString text = key->text();
            if (key->key() == Qt::Key_Return)
                text = QString(QChar(13));
            else if (key->key() == Qt::Key_Enter)
                text = QString(QChar(3));
            txtPageNumber_KeyDown(text);
        } else if (event->type() == QEvent::FocusIn) {
            // After the field's own focus handling, which may move the selection.
            QTimer::singleShot(0, m_txtPageNumber, [this] { txtPageNumber_GotFocus(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewCC::pbPrev_Action()
{
    m_ctlViewer->PreviousPage();
    DisplayPage();
}

void PreviewCC::pbNext_Action()
{
    m_ctlViewer->NextPage();
    DisplayPage();
}

// ---------------------------------------------------------------- runs

IReportRunPtr PreviewCC::makeRun(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db,
                                 const platform::JSONItem& definition)
{
    if (!m_runFactory)
        throw platform::NilObjectException(QStringLiteral("The preview has no report run factory"));
    IReportRunPtr run = m_runFactory(db, definition);
    if (!run)
        throw platform::NilObjectException(QStringLiteral("The report run factory made no run"));
    return run;
}

void PreviewCC::stopAndJoin(ReportRun::ZRP_Thread* thread)
{
    if (!thread->isRunning())
        return;
    thread->RequestStop();
    thread->wait();
    hideMessagePanel();
}

QString PreviewCC::NoDataText()
{
    return QStringLiteral("The report has no data to run with. Place a database field in any break band or the body "
                          "to run this report.");
}

namespace {
const char kHiddenDataBandStart[] = "The report has no data to run with: the database field ";
}

QString PreviewCC::HiddenDataBandText(const QString& field, const QString& band)
{
    return QLatin1String(kHiddenDataBandStart)
           + QStringLiteral("%1 is in the %2 band, which is hidden. Make that band visible (its Visible property) to "
                            "run this report.")
                 .arg(field, band);
}

bool PreviewCC::IsNoDataText(const QString& message)
{
    return message == NoDataText() || message.startsWith(QLatin1String(kHiddenDataBandStart));
}

QString PreviewCC::NoDataText(const platform::JSONItem& definition)
{
    // The run looks only at the bands that are shown; a field in a hidden one
    // is not data, and the user is told where it is rather than sent to
    // place one.
    try {
        const QVariant bands = definition.Lookup(QStringLiteral("Bands"), QVariant());
        if (!platform::JSONItem::isItem(bands))
            return NoDataText();
        const platform::JSONItem list = platform::JSONItem::fromVariant(bands);
        if (!list.IsArray())
            return NoDataText();
        for (qint64 i = 0; i < list.Count(); ++i) {
            const QVariant element = list.ValueAt(i);
            if (!platform::JSONItem::isItem(element))
                continue;
            const OXB_PrintKit::BandPtr band = OXB_PrintKit::PrintBand::FromJSON(platform::JSONItem::fromVariant(element));
            const QString type = band->BandType();
            if (band->Visible() || (type.compare(QLatin1String("Body"), Qt::CaseInsensitive) != 0 &&
                                    type.compare(QLatin1String("Break"), Qt::CaseInsensitive) != 0))
                continue;
            for (const OXB_PrintKit::PrintItemPtr& item : band->Items())
                if (const auto* field = dynamic_cast<const OXB_PrintKit::PrintField*>(item.get()))
                    return HiddenDataBandText(field->FieldName, type);
        }
    } catch (const platform::RuntimeException&) {
        // A definition the run could not read either: the plain text says enough.
    }
    return NoDataText();
}

void PreviewCC::LoadReportJSON(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db,
                               const std::optional<platform::JSONItem>& definition, const platform::Dictionary&)
{
    if (!definition) {
        Q_EMIT ReportError(QStringLiteral("Report JSON was nil"));
        return;
    }
    if (!db || !db->oDBInfo) {
        Q_EMIT ReportError(mStrings::No_Data_Source());
        return;
    }
    m_ctlViewer->setCurrentPage(0);
    oReport = makeRun(db, *definition);
    if (!oReport->ReportCanRun()) {
        Q_EMIT ReportError(NoDataText(*definition));
        return;
    }
    // A number field compared with a text that is no number would match no
    // row: the run would be empty without a word of why.
    for (const OXB_DatabaseKit::QueryConditionPtr& c : db->oDBInfo->aroQueryConditions) {
        if (c && c->HasNonNumericValue()) {
            Q_EMIT ReportError(mStrings::What_you_entered_is_Not_a_Numeric_value() + QStringLiteral("\n\n")
                               + c->ConditionString(QString()));
            return;
        }
    }
    if (oReport->HasDynamicVariables()) {
        // The prompt writes into the conditions that a running worker reads:
        // no start may come while it is open, and no worker may still run.
        m_tmrStartReport->stop();
        stopAndJoin(m_rptThread);
        bool confirmed = false;
        try {
            confirmed = m_parameterPrompt(db->oDBInfo->aroQueryConditions, db, window());
        } catch (const platform::UnsupportedFormatException& e) {
            Q_EMIT ReportError(e.Message());
            return;
        }
        if (!confirmed) {
            Q_EMIT ReportCancelled();
            return;
        }
        RememberAnswers(db->oDBInfo->aroQueryConditions);
    }
    m_tmrStartReport->start();
}

void PreviewCC::RememberAnswers(const QVector<OXB_DatabaseKit::QueryConditionPtr>& conditions)
{
    // The report's own conditions keep the answers, so that the designer, the
    // next prompt and a save see them; the run itself works on its copy.
    for (const OXB_DatabaseKit::QueryConditionPtr& c : conditions) {
        if (!c || !c->bIsRuntime)
            continue;
        c->KeepAnswer();
        // A pop-up left at ALL keeps an empty value, which the next prompt
        // shows as ALL again.
        if (c->IsUnansweredOptional())
            c->Value.clear();
    }
}

void PreviewCC::LoadReportJSONWithDrillDown(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db,
                                            const std::optional<platform::JSONItem>& definition,
                                            const QVector<OXB_DatabaseKit::QueryConditionPtr>& drillDown,
                                            const platform::Dictionary&)
{
    if (!definition)
        return;
    if (!db || !db->oDBInfo) {
        modGlobals::MessageBox(mStrings::Error(), mStrings::No_Data_Source(), nullptr);
        return;
    }
    m_ctlViewer->setCurrentPage(0);
    oReport = makeRun(db, *definition);
    if (!oReport->HasDynamicVariables()) {
        modGlobals::MessageBox(mStrings::Error(), mStrings::Drill_down_report_no_dynamic_queries(), nullptr);
        return;
    }
    if (drillDown.isEmpty()) {
        modGlobals::MessageBox(mStrings::Error(), mStrings::Drill_down_report_no_parameters(), nullptr);
        return;
    }
    const QVector<OXB_DatabaseKit::QueryConditionPtr>& conditions = db->oDBInfo->aroQueryConditions;
    if (conditions.size() != drillDown.size()) {
        QString text = mDesignerStrings::Drill_Down_report_Not_Enough_Parameters();
        text.replace(QStringLiteral("%1"), QString::number(conditions.size()));
        text.replace(QStringLiteral("%2"), QString::number(drillDown.size()));
        modGlobals::MessageBox(mStrings::Error(), text, nullptr);
        return;
    }
    // The values go into the conditions a running worker reads.
    m_tmrStartReport->stop();
    stopAndJoin(m_rptThread);
    for (const auto& condition : conditions) {
        if (!condition)
            continue;
        for (const auto& given : drillDown) {
            if (given && condition->Field.compare(given->Field, Qt::CaseInsensitive) == 0) {
                condition->Tag = given->Tag;
                condition->TagHumanReadable = given->TagHumanReadable;
            }
        }
    }
    m_tmrStartReport->start();
}

void PreviewCC::MakeNoDBReport(const std::shared_ptr<ReportRun::DataArrayZRP>& rows,
                               const platform::JSONItem& definition)
{
    m_ctlViewer->setCurrentPage(0);
    moDataSource = rows;
    oReport = makeRun(nullptr, definition);
    showMessagePanel();
    selectDefaultZoom();
    const IReportRunPtr run = oReport;
    const std::shared_ptr<ReportRun::DataArrayZRP> data = moDataSource;
    m_rptThreadNoDatabase->setRunHandler([this, run, data](ReportRun::ZRP_Thread& thread) {
        auto doc = std::make_shared<Document>();
        try {
            appendAndSend(thread, doc, run->CreateReport(data, thread));
        } catch (const RunStopped&) {
            throw;
        } catch (const std::exception& e) {
            if (thread.StopRequested())
                throw RunStopped();
            sendFailure(thread, e);
        }
    });
    m_rptThreadNoDatabase->StartRun();
}

void PreviewCC::appendAndSend(ReportRun::ZRP_Thread& thread, const DocumentPtr& doc, const QList<PagePtr>& pages)
{
    for (const PagePtr& page : pages) {
        if (thread.StopRequested())
            throw RunStopped();
        if (page)
            doc->AppendPage(page);
        QThread::yieldCurrentThread();
    }
    // A stopped run sends nothing more.
    if (thread.StopRequested())
        throw RunStopped();
    platform::Dictionary update;
    update.setValue(QStringLiteral("Document"), QVariant::fromValue(doc));
    thread.UpdateUI(update);
}

void PreviewCC::sendFailure(ReportRun::ZRP_Thread& thread, const std::exception& e)
{
    platform::Dictionary update;
    update.setValue(QStringLiteral("error"), FailureText(e));
    thread.UpdateUI(update);
}

QString PreviewCC::FailureText(const std::exception& e)
{
    return QStringLiteral("There was an error generated by this report.") + u'\n' +
           QStringLiteral("Type of Exception: ") + modGlobals::TypeOfException(&e) + u'\n' +
           QStringLiteral("Message: ") + exceptionMessage(e);
}

void PreviewCC::layoutMessagePanel()
{
    // The wheel, then the title and the page line under each other, each as
    // high as its font needs (the title wraps rather than being cut).
    const int width = std::max(224, m_label2->fontMetrics().horizontalAdvance(m_label2->text()) + 4);
    const int wheel = 32;
    m_progressWheel1->setGeometry((width - wheel) / 2, 10, wheel, wheel);
    const int titleTop = 10 + wheel + 3;
    const int titleHeight = m_label2->heightForWidth(width);
    m_label2->setGeometry(0, titleTop, width, titleHeight);
    const int lineHeight = std::max(20, m_lblMsg->sizeHint().height());
    m_lblMsg->setGeometry(0, titleTop + titleHeight + 2, width, lineHeight);
    m_cvsMessage->resize(width, m_lblMsg->geometry().bottom() + 1);
}

void PreviewCC::showMessagePanel()
{
    m_ctlViewer->hide();
    layoutMessagePanel();
    const int top = (height() - m_cvsMessage->height()) / 2;
    const int left = (m_ctlViewer->width() - m_cvsMessage->width()) / 2 + m_ctlViewer->x();
    m_anchors->setGeometry(m_cvsMessage, QRect(left, top, m_cvsMessage->width(), m_cvsMessage->height()));
    m_cvsMessage->show();
    m_cvsMessage->raise();
    if (isVisible()) {
        m_cvsMessage->repaint();
        repaint();
    }
}

void PreviewCC::hideMessagePanel()
{
    m_cvsMessage->hide();
    m_progressWheel1->hide();
    m_ctlViewer->show();
}

void PreviewCC::selectDefaultZoom()
{
    if (m_pmSize->currentIndex() < 0 && m_pmSize->count() > 3)
        m_pmSize->setCurrentIndex(3);
}

void PreviewCC::tmrStartReport_Action()
{
    m_tmrStartReport->stop();
    showMessagePanel();
    CreateReport();
}

void PreviewCC::CreateReport()
{
    selectDefaultZoom();
    const IReportRunPtr run = oReport;
    if (!run)
        return;
    m_rptThread->setRunHandler([this, run](ReportRun::ZRP_Thread& thread) {
        auto doc = std::make_shared<Document>();
        try {
            appendAndSend(thread, doc, run->CreateReport(run->oDBWrapper(), thread));
        } catch (const RunStopped&) {
            throw;
        } catch (const std::exception& e) {
            if (thread.StopRequested())
                throw RunStopped();
            sendFailure(thread, e);
        }
    });
    // StartRun stops a worker that still runs and waits for it; what it had
    // queued is dropped, so only the new run's document arrives.
    m_rptThread->StartRun();
}

void PreviewCC::KillThread()
{
    if (!m_rptThread->isRunning())
        return;
    m_rptThread->RequestStop();
    // The panel goes with the run, unless a data-array run still works.
    if (!m_rptThreadNoDatabase->isRunning())
        hideMessagePanel();
}

void PreviewCC::rptThread_HandleEvent(const QString& name)
{
    if (name == QLatin1String("Start")) {
        m_ctlViewer->hide();
        m_cvsMessage->show();
        m_cvsMessage->raise();
        m_progressWheel1->show();
    } else if (name == QLatin1String("Killed")) {
        // A stopped run leaves no panel behind, unless another run works.
        if (!m_rptThread->isRunning() && !m_rptThreadNoDatabase->isRunning() && !m_tmrStartReport->isActive())
            hideMessagePanel();
    }
}

void PreviewCC::rptThread_UIUpdate(const platform::Dictionary& update)
{
    dispatchUpdate(update, false);
}

void PreviewCC::rptThreadNoDatabase_UIUpdate(const platform::Dictionary& update)
{
    dispatchUpdate(update, true);
}

void PreviewCC::dispatchUpdate(const platform::Dictionary& update, bool noDatabase)
{
    if (m_inUpdate) {
        m_pendingUpdates.emplace_back(update, noDatabase);
        return;
    }
    m_inUpdate = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_inUpdate};
    handleUpdate(update, noDatabase);
    while (!m_pendingUpdates.empty()) {
        auto next = std::move(m_pendingUpdates.front());
        m_pendingUpdates.pop_front();
        handleUpdate(next.first, next.second);
    }
}

void PreviewCC::handleUpdate(const platform::Dictionary& update, bool noDatabase)
{
    const QString kError = QStringLiteral("error");
    const QString kMsg = QStringLiteral("msg");
    const QString kDocument = QStringLiteral("Document");
    if (update.HasKey(kError)) {
        const QString text = update.Value(kError).toString();
        m_ctlViewer->setDocument(nullptr);
        m_tmrReportDone->start();
        if (!noDatabase) {
            Q_EMIT ReportError(text);
            return;
        }
        platform::AppLog(text);
        platform::ShowAppLogWindow();
        platform::prompter().ErrorBox(text, platform::MessageDialogSpec::Icon::Caution);
        return;
    }
    if (update.HasKey(kMsg))
        m_lblMsg->setText(update.Value(kMsg).toString());
    if (update.HasKey(kDocument)) {
        m_ctlViewer->setDocument(update.Value(kDocument).value<DocumentPtr>());
        m_tmrReportDone->start();
    }
}

void PreviewCC::tmrReportDone_Action()
{
    m_tmrReportDone->stop();
    hideMessagePanel();
    DisplayPage();
    Q_EMIT ReportFinished();
}

// ---------------------------------------------------------------- saving

QString PreviewCC::askSavePath(const QString& suggestedName, DocumentPtr& doc) const
{
    platform::SaveFileRequest request;
    request.suggestedName = suggestedName;
    request.confirmOverwrite = true; // an existing file is replaced only when the user says so
    const QString path = platform::prompter().SaveFileDialog(request);
    if (path.isEmpty())
        return QString();
    doc = m_ctlViewer->Document();
    if (!doc || doc->PageCount() == 0)
        return QString();
    return path;
}

QString PreviewCC::saveDocument(const QString& suggestedName, const QString& kind,
                                const std::function<std::unique_ptr<ZRP_Vorlen::IRenderer>(const QString&)>& makeRenderer)
{
    DocumentPtr doc;
    const QString path = askSavePath(suggestedName, doc);
    if (path.isEmpty())
        return QString();
    try {
        std::unique_ptr<ZRP_Vorlen::IRenderer> renderer = makeRenderer(path);
        doc->Render(renderer.get(), unitView());
    } catch (const std::exception& e) {
        // The file is written through a save file: a failed save leaves the
        // earlier file, if any, as it was.
        platform::DebugLog(kind + QStringLiteral(" save failed: ") + exceptionMessage(e));
        modGlobals::MessageBox(mStrings::Report_Save_Failed(), exceptionMessage(e), window());
        return QString();
    }
    return path;
}

namespace {

// The PDF saves that run, of every panel; used on the main thread only.
QList<std::shared_ptr<PreviewCC::PdfSave>>& runningPdfSaves()
{
    static QList<std::shared_ptr<PreviewCC::PdfSave>> saves;
    return saves;
}

} // namespace

void PreviewCC::StopPdfSaves()
{
    const QList<std::shared_ptr<PdfSave>> saves = runningPdfSaves();
    for (const auto& save : saves)
        save->progress->stop = true;
    for (const auto& save : saves) {
        if (save->thread)
            save->thread->wait();
    }
}

void PreviewCC::SaveAsPDF()
{
    if (m_pdfSave) {
        platform::prompter().MessageBox(
            QStringLiteral("A PDF of this report is being saved. Save again once it is done."));
        return;
    }
    DocumentPtr doc;
    const QString path = askSavePath(QStringLiteral("test.pdf"), doc);
    if (path.isEmpty())
        return;

    static bool stopsAtQuit = false;
    if (!stopsAtQuit && qApp) {
        stopsAtQuit = true;
        connect(qApp, &QCoreApplication::aboutToQuit, qApp, &PreviewCC::StopPdfSaves);
    }

    auto save = std::make_shared<PdfSave>();
    save->path = path;
    save->doc = doc;
    save->pages = int(doc->PageCount());
    QThread* thread = QThread::create([save] { save->run(); });
    thread->setObjectName(QStringLiteral("PDF save"));
    save->thread = thread;
    runningPdfSaves().append(save);
    connect(thread, &QThread::finished, this, [this, save] { pdfSaveEnded(save); });
    connect(thread, &QThread::finished, thread, [save, thread] {
        runningPdfSaves().removeAll(save);
        thread->deleteLater();
    });
    m_pdfSave = save;
    m_pdfProgress->setRange(0, save->pages);
    m_pdfProgress->setValue(0);
    m_pdfProgress->setToolTip(path);
    showPdfProgress();
    m_pdfProgress->show();
    m_pdfProgress->raise();
    m_tmrPdfProgress->start();
    thread->start();
}

void PreviewCC::showPdfProgress()
{
    if (!m_pdfSave)
        return;
    const int drawn = std::min(m_pdfSave->progress->pages.load(), m_pdfSave->pages);
    m_pdfProgress->setValue(drawn);
    m_pdfProgress->setFormat(drawn < m_pdfSave->pages
                                 ? QStringLiteral("Saving PDF: page %1 of %2").arg(drawn).arg(m_pdfSave->pages)
                                 : QStringLiteral("Saving PDF: writing the file"));
}

void PreviewCC::pdfSaveEnded(const std::shared_ptr<PdfSave>& save)
{
    if (m_pdfSave != save)
        return;
    m_pdfSave.reset();
    m_tmrPdfProgress->stop();
    if (save->saved) {
        m_pdfProgress->setValue(m_pdfProgress->maximum());
        // The name shortened in the middle when the bar is too narrow for it; the path in the tip.
        const QString name = QFileInfo(save->path).fileName();
        const int room = std::max(40, m_pdfProgress->width() - 24) - m_pdfProgress->fontMetrics().horizontalAdvance(QStringLiteral("Saved "));
        m_pdfProgress->setFormat(QStringLiteral("Saved ") + m_pdfProgress->fontMetrics().elidedText(name, Qt::ElideMiddle, room));
        m_pdfProgress->setToolTip(save->path);
        QTimer::singleShot(4000, m_pdfProgress, [bar = m_pdfProgress, this] {
            if (!m_pdfSave)
                bar->hide();
        });
        Q_EMIT PdfSaveEnded(true, save->path);
        m_launcher(save->path);
        return;
    }
    m_pdfProgress->hide();
    if (save->progress->stop) {
        Q_EMIT PdfSaveEnded(false, QString());
        return;
    }
    // The file is written through a save file: a failed save leaves the
    // earlier file, if any, as it was.
    platform::DebugLog(QStringLiteral("PDF save failed: ") + save->reason);
    Q_EMIT PdfSaveEnded(false, save->reason);
    modGlobals::MessageBox(mStrings::Report_Save_Failed(), save->reason, window());
}

void PreviewCC::SaveAsCSV()
{
    const QString path = saveDocument(QStringLiteral("export.csv"), QStringLiteral("CSV"), [](const QString& file) {
        return std::make_unique<CSVRenderer>(file);
    });
    if (!path.isEmpty())
        m_launcher(QFileInfo(path).absolutePath());
}

// ---------------------------------------------------------------- e-mail

void PreviewCC::EMailPDF()
{
    // The password may still be on its way from the credential store: go on
    // once it is there, without holding the window up.
    if (!PreferencesModule::PasswordKnown()) {
        if (!m_mailWaitsForPassword) {
            m_mailWaitsForPassword = true;
            PreferencesModule::WhenPasswordKnown(this, [this] {
                m_mailWaitsForPassword = false;
                EMailPDF();
            });
        }
        return;
    }
    const QString address = PreferencesModule::GetPref(QStringLiteral("ServerAddress")).toString();
    const qint64 port = PreferencesModule::GetPref(QStringLiteral("ServerPort")).toLongLong();
    const QString user = PreferencesModule::GetPref(QStringLiteral("ServerUserName")).toString();
    // The settings keep the password in its Base64 form.
    const QString password =
        winPreferences::decodePassword(PreferencesModule::GetPref(QStringLiteral("ServerPassword")).toString());
    const bool secure = PreferencesModule::GetPref(QStringLiteral("EMailSecureConnection"))
                            .toString()
                            .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    const qint64 connectionType = PreferencesModule::GetPref(QStringLiteral("ConnectionType")).toLongLong();

    if (secure && connectionType != 1 && connectionType != 3 && connectionType != 4 && connectionType != 5) {
        modGlobals::MessageBox(QStringLiteral("Connection Type Failure"),
            QStringLiteral("The security settings you have selected for your mail server are no longer considered "
                           "secure. Please select a new connection type from the preferences window."),
            nullptr);
        m_showPreferences();
        return;
    }
    if (address.isEmpty() || port <= 0 || port > 65535 || user.isEmpty() || password.isEmpty()) {
        modGlobals::MessageBox(QStringLiteral("EMail Error"),
            QStringLiteral("Use Preferences to fill in EMail Server Details."), nullptr);
        return;
    }

    const QString last = PreferencesModule::GetPref(QStringLiteral("LastEMailAddress")).toString();
    const std::optional<QString> to = m_addressPrompt(last);
    if (!to)
        return;
    PreferencesModule::SetPref(QStringLiteral("LastEMailAddress"), QStringLiteral("String"), *to);
    PreferencesModule::WritePrefs();

    const DocumentPtr doc = m_ctlViewer->Document();
    if (!doc || doc->PageCount() == 0)
        return;
    ZRP_VorlenDynaPDF::Renderer renderer;
    doc->Render(&renderer, unitView());

    platform::net::MimeMessage message;
    message.to.append({*to, QString()});
    message.from = {user, QString()};
    message.subject = QStringLiteral("Quillfen Vorlen Test PDF Export");
    message.textBody = QStringLiteral("This is the text in your email.");
    platform::net::MimeAttachment attachment;
    attachment.fileName = QStringLiteral("report.pdf");
    attachment.mimeType = "application/pdf";
    attachment.data = renderer.m_sBuffer;
    message.attachments.append(attachment);

    // The password always travels inside TLS: type 1 opens TLS at once, every
    // other setting upgrades with STARTTLS, which the server must offer.
    platform::net::SmtpSettings settings;
    settings.host = address;
    settings.userName = user;
    settings.password = password;
    settings.port = static_cast<int>(port);
    settings.security = secure && connectionType == 1 ? platform::net::SmtpSecurity::ImplicitTls
                                                      : platform::net::SmtpSecurity::StartTls;
    bMailSent = false;
    m_sockEmail->send(settings, message);
}

void PreviewCC::smtpFinished(quint64, const platform::net::SmtpResult& result)
{
    using platform::net::SmtpError;
    switch (result.error) {
    case SmtpError::None:
        sock_email_MessageSent();
        return;
    case SmtpError::AuthFailed:
    case SmtpError::Rejected:
        sock_email_ServerError(result.serverCode ? result.serverCode : -1, result.errorText);
        return;
    case SmtpError::TlsUnavailable:
    case SmtpError::TlsFailed:
    case SmtpError::InvalidRequest:
        sock_email_ServerError(-1, result.errorText);
        return;
    default:
        if (!result.errorText.isEmpty())
            platform::DebugLog(result.errorText);
        sock_email_Error(result.curlCode ? result.curlCode : static_cast<int>(result.error));
        return;
    }
}

void PreviewCC::sock_email_Error(int code)
{
    if (bMailSent)
        return;
    const QString text = QStringLiteral("Error sending email, error n°: ") + QString::number(code);
    platform::prompter().ErrorBox(text, platform::MessageDialogSpec::Icon::Caution);
    platform::DebugLog(text);
}

void PreviewCC::sock_email_ServerError(int code, const QString& text)
{
    const QString line = QStringLiteral("Server error ") + QString::number(code) + QStringLiteral(": ") + text;
    platform::DebugLog(line);
    platform::prompter().ErrorBox(line, platform::MessageDialogSpec::Icon::Caution);
}

void PreviewCC::sock_email_MessageSent()
{
    platform::DebugLog(QStringLiteral("Message sent."));
    bMailSent = true;
}
