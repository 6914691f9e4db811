#include "report/designer/winDBConnection.h"

#include <algorithm>
#include "report/designer/inspector/winInput.h"

#include "report/designer/DialogControls.h"

#include "platform/DebugLog.h"
#include "platform/Prompter.h"
#include "report/common/PreferencesModule.h"
#include "report/common/modGlobals.h"
#include "report/data/DataTexts.h"
#include "report/data/SchemaMenus.h"
#include "report/designer/ConnectionStrings.h"
#include "report/designer/ccOXB_ODBCConnect.h"
#include "report/designer/ccOXB_ServerConnect.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"
#include "ui/ProjectPictures.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace OXB_DatabaseKit;

namespace {

bool isType(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The captions are the type words of the connection strings.
const char* const kTypeCaptions[6] = {"SQLite", "CubeSQL", "PostgreSQL", "ODBC", "MySQL", "Informix"};
const char* const kWrapperTypes[6] = {"SQLite", "CubeSQL", "PostgreSQL", "odbc", "MySQL", "Informix"};
const int kRadioLeft[6] = {521, 20, 403, 308, 212, 116};
const int kRadioWidth[6] = {68, 77, 100, 77, 77, 77};

const QString kFavoritesSetting = QStringLiteral("ConnectionFavorites");

} // namespace

winDBConnection::winDBConnection(QWidget* parent) : QDialog(parent)
{
    // Layout
    setObjectName(QStringLiteral("winDBConnection"));
    setWindowTitle(mStrings::Database_Connection());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(609, 164);
    CreateControls();
    // The radio buttons' opening: only SQLite can be chosen by the user.
    for (int i = 1; i < 6; ++i) {
        rbConnectionType[i]->setEnabled(false);
        // Said where the type is chosen (a disabled button still shows it).
        rbConnectionType[i]->setToolTip(
            QStringLiteral("%1 connections are not available: only SQLite database files can be opened.")
                .arg(QLatin1String(kTypeCaptions[i])));
    }
    // Event_Open
    LoadFavorites();
    rbConnectionType[0]->setChecked(true);
}

winDBConnection::~winDBConnection() = default;

void winDBConnection::CreateControls()
{
    using namespace ui;
    m_anchors = new ui::Anchors(this);
    auto button = [this](const char* name, const QString& caption) { return designer::plainButton(this, name, caption); };

    ODBCHostCC = new ccOXB_ODBCConnect(this);
    m_anchors->place(ODBCHostCC, QRect(20, 507, 500, 83), LockNone);
    HostCC = new ccOXB_ServerConnect(this);
    m_anchors->place(HostCC, QRect(20, 341, 500, 147), LockNone);
    pbCancel = button("pbCancel", mStrings::Cancel());
    m_anchors->place(pbCancel, QRect(417, 124, 80, 20), LockRight | LockBottom);
    pbConnect = button("pbConnect", mStrings::Connect());
    pbConnect->setDefault(true);
    m_anchors->place(pbConnect, QRect(515, 124, 80, 20), LockRight | LockBottom);
    for (int i = 0; i < 6; ++i) {
        rbConnectionType[i] = new QRadioButton(QLatin1String(kTypeCaptions[i]), this);
        rbConnectionType[i]->setObjectName(QStringLiteral("rbConnectionType%1").arg(i));
        rbConnectionType[i]->setAutoExclusive(true);
        // As wide as its caption needs, up to the next choice in the row.
        int room = 600 - kRadioLeft[i];
        for (int next : kRadioLeft)
            if (next > kRadioLeft[i])
                room = std::min(room, next - kRadioLeft[i] - 4);
        const int width = std::max(kRadioWidth[i], std::min(rbConnectionType[i]->sizeHint().width(), room));
        m_anchors->place(rbConnectionType[i], QRect(kRadioLeft[i], 75, width, 20), LockLeft | LockTop);
    }
    Separator1 = new QFrame(this);
    Separator1->setObjectName(QStringLiteral("Separator1"));
    Separator1->setFrameShape(QFrame::HLine);
    m_anchors->place(Separator1, QRect(20, 107, 569, 1), LockLeft | LockTop | LockRight);
    pmFavorites = new QComboBox(this);
    pmFavorites->setObjectName(QStringLiteral("pmFavorites"));
    m_anchors->place(pmFavorites, QRect(110, 20, 350, 22), LockLeft | LockTop);
    Label1 = new QLabel(mStrings::Favorites(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    m_anchors->place(Label1, QRect(20, 21, 78, 20), LockLeft | LockTop);
    Separator2 = new QFrame(this);
    Separator2->setObjectName(QStringLiteral("Separator2"));
    Separator2->setFrameShape(QFrame::HLine);
    m_anchors->place(Separator2, QRect(20, 62, 569, 1), LockLeft | LockTop | LockRight);
    bbAddFavorite = button("bbAddFavorite", QString());
    bbAddFavorite->setFlat(true);
    if (const PicturePtr pic = picAdd())
        bbAddFavorite->setIcon(pic->icon());
    m_anchors->place(bbAddFavorite, QRect(538, 21, 22, 22), LockRight | LockTop);
    bbDeleteFavorite = button("bbDeleteFavorite", QString());
    bbDeleteFavorite->setFlat(true);
    if (const PicturePtr pic = picDelete())
        bbDeleteFavorite->setIcon(pic->icon());
    m_anchors->place(bbDeleteFavorite, QRect(567, 21, 22, 22), LockRight | LockTop);
    cbAddToFavorites = new QCheckBox(mStrings::Add_to_favorites(), this);
    cbAddToFavorites->setObjectName(QStringLiteral("cbAddToFavorites"));
    m_anchors->place(cbAddToFavorites, QRect(20, 124, 212, 20), LockLeft | LockBottom);

    // Focus order.
    QWidget* order[] = {pmFavorites, bbAddFavorite, bbDeleteFavorite, rbConnectionType[1], rbConnectionType[5],
                        rbConnectionType[4], rbConnectionType[3], rbConnectionType[2], rbConnectionType[0],
                        cbAddToFavorites, pbCancel, pbConnect, HostCC->txtHost(), ODBCHostCC->txtDSN()};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(ODBCHostCC, &ccOXB_ODBCConnect::ConnectOK, this, &winDBConnection::EnableConnect);
    connect(HostCC, &ccOXB_ServerConnect::ConnectOK, this, &winDBConnection::EnableConnect);
    connect(pbCancel, &QPushButton::clicked, this, &winDBConnection::pbCancel_Action);
    connect(pbConnect, &QPushButton::clicked, this, &winDBConnection::pbConnect_Action);
    for (int i = 0; i < 6; ++i)
        connect(rbConnectionType[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                rbConnectionType_Action(i);
        });
    connect(pmFavorites, &QComboBox::currentIndexChanged, this, &winDBConnection::pmFavorites_Change);
    connect(bbAddFavorite, &QPushButton::clicked, this, &winDBConnection::bbAddFavorite_Action);
    connect(bbDeleteFavorite, &QPushButton::clicked, this, &winDBConnection::bbDeleteFavorite_Action);
}

int winDBConnection::selectedMember() const
{
    for (int i = 0; i < 6; ++i)
        if (rbConnectionType[i]->isChecked())
            return i;
    return -1;
}

void winDBConnection::setWindowHeight(int height)
{
    setFixedHeight(height);
    m_anchors->resizeContainer(QSize(width(), height));
}

// ---------------------------------------------------------------- connecting

void winDBConnection::Begin(const QString& connectionString)
{
    if (!connectionString.isEmpty())
        LoadConnectionString(connectionString);
}

std::shared_ptr<DBWrapper> winDBConnection::Connect(const QString& connectionString)
{
    const QString type = connectionString.section(QLatin1Char(','), 0, 0);
    Begin(connectionString);
    // A stored SQLite connection has connected (or failed) by now.
    if (!isType(type, "SQLite") && !m_closed) {
        setWindowModality(Qt::ApplicationModal);
        exec();
    }
    return Result();
}

std::shared_ptr<DBWrapper> winDBConnection::Result() const
{
    if (Cancelled || !oDBWrapper)
        return nullptr;
    // Only a data source that really is connected goes back.
    const platform::db::DatabasePtr db = oDBWrapper->db();
    if (!db || !db->isConnected())
        return nullptr;
    return oDBWrapper;
}

void winDBConnection::pbConnect_Action()
{
    const int member = selectedMember();
    if (member < 0)
        return;
    if (member == 0) {
        if (!oDBWrapper && pmFavorites->currentIndex() == -1) {
            oDBWrapper = std::make_shared<DBWrapper>(QStringLiteral("SQLite"));
            platform::OpenFileRequest request;
            request.title = mStrings::Open_Database();
            const QString path = platform::prompter().OpenFileDialog(request);
            oDBWrapper->setSQLiteDatabaseFile(path);
            if (oDBWrapper->SQLiteDatabaseFile().isEmpty()) {
                oDBWrapper.reset();
                platform::prompter().MessageBox(mStrings::No_file_selected());
                return;
            }
            CheckConnection(false);
        } else {
            CheckConnection(true);
        }
        return;
    }
    // The other types get a data source of their own type, which the report
    // engine cannot connect; their passwords go nowhere.
    oDBWrapper = std::make_shared<DBWrapper>(QLatin1String(kWrapperTypes[member]));
    if (member == 5) {
        const QString name = QStringLiteral("Informix:Server=") + HostCC->txtHost()->text()
                             + QStringLiteral(";Database=") + HostCC->txtDatabase()->text()
                             + QStringLiteral(";DB_LOCALE=en_US.819;CLIENT_LOCALE=en_US.UTF8;SKIPPARSING=1");
        platform::DebugLog(QStringLiteral("oDBWrapper.DatabaseName : ") + name);
    }
    CheckConnection(false);
}

void winDBConnection::CheckConnection(bool closeWithFavorite)
{
    if (!oDBWrapper)
        return;
    if (!isType(oDBWrapper->Type, "SQLite")) {
        // No database stands behind such a data source: its creation has said
        // that the type is not supported, and nothing goes back.
        oDBWrapper.reset();
        Cancelled = true;
        endDialog();
        return;
    }
    if (!oDBWrapper->Connect()) {
        // Asking for a key would not help: this SQLite cannot open encrypted
        // files. The data source tells such a file from one that is no database.
        platform::prompter().ErrorBox(oDBWrapper->ConnectFailureText(), platform::MessageDialogSpec::Icon::Caution);
        oDBWrapper.reset();
        Cancelled = true;
        endDialog();
        return;
    }
    oDBWrapper->SQLExecute(QStringLiteral("PRAGMA cache_size = 10000"));
    if (cbAddToFavorites->isChecked()) {
        AddFavorite();
        endDialog();
        return;
    }
    if (pmFavorites->currentIndex() == -1 || closeWithFavorite)
        endDialog();
}

void winDBConnection::pbCancel_Action()
{
    Cancelled = true;
    UserCancelled = true;
    endDialog();
}

void winDBConnection::reject()
{
    // Escape presses Cancel.
    pbCancel_Action();
}

void winDBConnection::closeEvent(QCloseEvent* event)
{
    // The close box keeps what the window holds; a data source that is not
    // connected does not go back (see Result).
    if (!m_closed && !Result())
        UserCancelled = true;
    endDialog();
    event->accept();
}

void winDBConnection::endDialog()
{
    if (m_closed)
        return;
    m_closed = true;
    Event_Close();
    QDialog::done(Cancelled ? QDialog::Rejected : QDialog::Accepted);
}

void winDBConnection::EnableConnect(bool canConnect)
{
    const int member = selectedMember();
    if (member >= 0)
        pbConnect->setEnabled(rbConnectionType[member]->isEnabled());
    if (pbConnect->isEnabled())
        pbConnect->setEnabled(canConnect);
}

// ---------------------------------------------------------------- connection types and strings

void winDBConnection::rbConnectionType_Action(int member)
{
    const QString caption = rbConnectionType[member]->text();
    bbAddFavorite->setEnabled(true);
    cbAddToFavorites->setEnabled(false);
    cbAddToFavorites->hide();
    HostCC->HidePort(false);
    auto hideServer = [this](int top) {
        HostCC->setEnabled(false);
        HostCC->hide();
        m_anchors->setGeometry(HostCC, QRect(20, top, 500, 147));
    };
    auto hideODBC = [this]() {
        ODBCHostCC->setEnabled(false);
        ODBCHostCC->hide();
        m_anchors->setGeometry(ODBCHostCC, QRect(20, 500, 500, 83));
    };
    if (isType(caption, "SQLite")) {
        bbAddFavorite->setEnabled(false);
        cbAddToFavorites->setEnabled(true);
        cbAddToFavorites->show();
        pbConnect->setText(mStrings::Select_());
        pbConnect->setEnabled(true);
        hideServer(300);
        hideODBC();
        setWindowHeight(164);
    } else if (isType(caption, "CubeSQL") || isType(caption, "PostgreSQL") || isType(caption, "MySQL")
               || isType(caption, "Informix")) {
        const bool informix = isType(caption, "Informix");
        pbConnect->setText(mStrings::Connect());
        HostCC->setEnabled(true);
        HostCC->txtPort()->setText(isType(caption, "CubeSQL")      ? QStringLiteral("4430")
                                   : isType(caption, "PostgreSQL") ? QStringLiteral("5432")
                                                                   : QStringLiteral("3306"));
        m_anchors->setGeometry(HostCC, QRect(20, 124, 500, 147));
        HostCC->show();
        if (informix)
            HostCC->HidePort(true);
        hideODBC();
        setWindowHeight(330);
        HostCC->txtHost()->setFocus();
        HostCC->TestCanConnect();
    } else if (isType(caption, "ODBC")) {
        pbConnect->setText(mStrings::Connect());
        hideServer(500);
        ODBCHostCC->setEnabled(true);
        m_anchors->setGeometry(ODBCHostCC, QRect(20, 124, 500, 83));
        ODBCHostCC->show();
        setWindowHeight(266);
        ODBCHostCC->txtDSN()->setFocus();
        ODBCHostCC->TestCanConnect();
    }
    if (!LoadingFavorite)
        pmFavorites->setCurrentIndex(-1);
}

QString winDBConnection::BuildConnectionString() const
{
    if (rbConnectionType[3]->isChecked() || rbConnectionType[5]->isChecked()) {
        const QString word = rbConnectionType[3]->isChecked() ? QStringLiteral("ODBC") : QStringLiteral("Informix");
        return word + QLatin1Char(',') + ConnectionStrings::StripDsnPassword(ODBCHostCC->txtDSN()->text())
               + QLatin1Char(',') + ODBCHostCC->txtUser()->text();
    }
    if (rbConnectionType[0]->isChecked())
        return ConnectionStrings::SQLiteConnectionString(oDBWrapper ? oDBWrapper->SQLiteDatabaseFile() : QString());
    for (int member : {1, 2, 4}) {
        if (rbConnectionType[member]->isChecked())
            return QLatin1String(kTypeCaptions[member]) + QLatin1Char(',') + HostCC->txtHost()->text()
                   + QLatin1Char(',') + HostCC->txtPort()->text() + QLatin1Char(',') + HostCC->txtDatabase()->text()
                   + QLatin1Char(',') + HostCC->txtUser()->text();
    }
    return QString();
}

void winDBConnection::LoadConnectionString(const QString& connectionString)
{
    const QStringList fields = connectionString.split(QLatin1Char(','));
    const QString type = fields.value(0);
    auto malformed = []() { platform::prompter().ErrorBox(mDesignerStrings::Connection_string_malformed(), platform::MessageDialogSpec::Icon::Caution); };
    if (isType(type, "ODBC") || isType(type, "Informix")) {
        rbConnectionType[isType(type, "ODBC") ? 3 : 5]->setChecked(true);
        if (fields.size() < 2)
            return malformed();
        ODBCHostCC->txtDSN()->setText(fields[1]);
        if (fields.size() < 3)
            return malformed();
        ODBCHostCC->txtUser()->setText(fields[2]);
        ODBCHostCC->txtPass()->setFocus();
    } else if (isType(type, "CubeSQL") || isType(type, "PostgreSQL") || isType(type, "MySQL")) {
        rbConnectionType[isType(type, "CubeSQL") ? 1 : isType(type, "PostgreSQL") ? 2 : 4]->setChecked(true);
        QLineEdit* targets[] = {HostCC->txtHost(), HostCC->txtPort(), HostCC->txtDatabase(), HostCC->txtUser()};
        for (int i = 0; i < 4; ++i) {
            if (fields.size() < i + 2)
                return malformed();
            targets[i]->setText(fields[i + 1]);
        }
        if (fields.size() >= 6)
            HostCC->txtPass()->setText(fields[5]);
        HostCC->txtPass()->setFocus();
    } else if (isType(type, "SQLite")) {
        cbAddToFavorites->setChecked(false);
        rbConnectionType[0]->setChecked(true);
        oDBWrapper = std::make_shared<DBWrapper>(QStringLiteral("SQLite"));
        if (fields.size() > 1)
            oDBWrapper->setSQLiteDatabaseFile(ConnectionStrings::DecodeLocation(fields.mid(1).join(QLatin1Char(','))));
        CheckConnection(false);
    }
}

void winDBConnection::ClearEntry()
{
    if (rbConnectionType[1]->isChecked() || rbConnectionType[2]->isChecked() || rbConnectionType[4]->isChecked()) {
        HostCC->txtDatabase()->clear();
        HostCC->txtHost()->clear();
        HostCC->txtPass()->clear();
        HostCC->txtPort()->clear();
        HostCC->txtUser()->clear();
        HostCC->txtHost()->setFocus();
    } else if (rbConnectionType[3]->isChecked() || rbConnectionType[5]->isChecked()) {
        ODBCHostCC->txtDSN()->clear();
        ODBCHostCC->txtPass()->clear();
        ODBCHostCC->txtUser()->clear();
        ODBCHostCC->txtDSN()->setFocus();
    }
}

// ---------------------------------------------------------------- favourites

void winDBConnection::LoadFavorites()
{
    const QString stored = PreferencesModule::GetPref(kFavoritesSetting).toString();
    const QSignalBlocker block(pmFavorites);
    for (const ConnectionStrings::Favorite& f : ConnectionStrings::ParseFavorites(stored))
        modPopupMenuExtends::AddRowAndTag(pmFavorites, f.name, f.connection);
    pmFavorites->setCurrentIndex(-1);
    bbDeleteFavorite->setEnabled(false);
}

void winDBConnection::pmFavorites_Change()
{
    if (pmFavorites->currentText().isEmpty()) {
        bbDeleteFavorite->setEnabled(false);
        return;
    }
    bbDeleteFavorite->setEnabled(true);
    LoadingFavorite = true;
    LoadConnectionString(pmFavorites->currentData().toString());
    LoadingFavorite = false;
}

void winDBConnection::bbAddFavorite_Action()
{
    AddFavorite();
}

void winDBConnection::AddFavorite()
{
    for (;;) {
        // A blank name is refused in the prompt itself ("You need to enter a
        // name or select cancel"); only Cancel ends without a favourite.
        OXB_PropertyListKit::winInput input(isVisible() ? this : nullptr);
        const QString name = input.GetInput(mStrings::Please_name_this_favorit(), mStrings::OK(), mStrings::Cancel(),
                                            mStrings::You_need_to_enter_a_name(), false);
        if (input.bCancelled)
            return;
        if (ConnectionStrings::NameHasSeparator(name)) {
            modGlobals::MessageBox(mStrings::Validation_Error(), mStrings::Favorite_name_cannot_hold());
            continue;
        }
        if (IndexOf(pmFavorites, name) >= 0) {
            platform::prompter().ErrorBox(mStrings::There_is_already_a_favor(), platform::MessageDialogSpec::Icon::Caution);
            continue;
        }
        modPopupMenuExtends::AddRowAndTag(pmFavorites, name, BuildConnectionString());
        const qint64 row = IndexOf(pmFavorites, name);
        pmFavorites->setCurrentIndex(int(row));
        return;
    }
}

void winDBConnection::bbDeleteFavorite_Action()
{
    platform::MessageDialogSpec spec;
    spec.icon = platform::MessageDialogSpec::Icon::Caution;
    spec.message = mStrings::Are_you_sure_you_want_to();
    spec.actionCaption = mStrings::Delete();
    spec.cancelVisible = true;
    spec.alternateVisible = false;
    if (platform::prompter().MessageDialog(spec) != platform::DialogButton::Action)
        return;
    const int row = pmFavorites->currentIndex();
    {
        const QSignalBlocker block(pmFavorites);
        if (row >= 0)
            pmFavorites->removeItem(row);
        pmFavorites->setCurrentIndex(-1);
    }
    pmFavorites_Change();
    ClearEntry();
}

void winDBConnection::Event_Close()
{
    QVector<ConnectionStrings::Favorite> list;
    for (int i = 0; i < pmFavorites->count(); ++i)
        list.append({pmFavorites->itemText(i), pmFavorites->itemData(i).toString()});
    PreferencesModule::SetPref(kFavoritesSetting, QStringLiteral("Array"), ConnectionStrings::FormatFavorites(list));
    PreferencesModule::WritePrefs();
}
