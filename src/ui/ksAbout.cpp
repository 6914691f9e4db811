#include "ui/ksAbout.h"

#include "app/AppInfo.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "ui/Anchors.h"
#include "ui/ProjectPictures.h"
#include "ui/StringHelpers.h"
#include "ui/WindowFit.h"
#include "ui/interfaceKit.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTextEdit>

QPointer<ksAbout> ksAbout::s_instance;

namespace {
const char* const kLegalNotice =
    "Copyright \u00A9 Wexmoor Software. All rights reserved.\n\n"
    "This program is provided \"as is\", without warranty of any kind, express or implied, including but not "
    "limited to the warranties of merchantability, fitness for a particular purpose and non-infringement. In no "
    "event shall the authors be liable for any claim, damages or other liability arising from the use of this "
    "program.";
}

ksAbout* ksAbout::Instance()
{
    if (!s_instance) {
        s_instance = new ksAbout();
        s_instance->show();
    }
    return s_instance;
}

ksAbout* ksAbout::Existing()
{
    return s_instance;
}

QString ksAbout::VersionText()
{
    return StringHelpers::Str(AppInfo::kShortVersion) + QStringLiteral("        (build ")
           + QString::number(AppInfo::kNonReleaseVersion) + QLatin1Char(')');
}

ksAbout::ksAbout()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ksAbout"));
    setWindowTitle(QStringLiteral("About Wexmoor Zoruvudiror"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setFixedSize(610, 371);
    CreateControls();
    AddMenuHandlers();
    ui::AddCloseKeys(this);
    Event_Open();
}

void ksAbout::CreateControls()
{
    m_imageWell = new QLabel(this);
    m_imageWell->setObjectName(QStringLiteral("ImageWell1"));
    m_imageWell->setGeometry(0, 0, 610, 189);
    m_imageWell->setAlignment(Qt::AlignCenter);
    if (const PicturePtr pic = about())
        m_imageWell->setPixmap(pic->pixmap());
    ImageWell1_Open();

    m_groupBox = new QGroupBox(QString(), this);
    m_groupBox->setObjectName(QStringLiteral("GroupBox1"));
    m_groupBox->setGeometry(20, 201, 570, 64);

    // Children of the group box are placed in its own coordinates.
    m_label4 = new QLabel(QStringLiteral("Version"), m_groupBox);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setGeometry(40 - 20, 221 - 201, 161, 20);

    m_lblVersion = new QLabel(QStringLiteral("##"), m_groupBox);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    m_lblVersion->setGeometry(213 - 20, 221 - 201, 357, 20);
    m_lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_textArea = new QTextEdit(this);
    m_textArea->setObjectName(QStringLiteral("TextArea1"));
    m_textArea->setGeometry(20, 277, 570, 74);
    // On a screen too small for the whole window the notice gives up height
    // (it scrolls), so the version line stays in sight.
    auto* anchors = new ui::Anchors(this);
    anchors->place(m_textArea, m_textArea->geometry(), ui::LockAll);
    m_textArea->setReadOnly(true);
    m_textArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_textArea->setPlainText(QString::fromUtf8(kLegalNotice));
}

void ksAbout::ImageWell1_Open()
{
    interfaceKit::setImageFrameStyle(m_imageWell, interfaceKit::NSImageFrameStyle(0));
}

void ksAbout::AddMenuHandlers()
{
    m_menuHandlers.Add(QStringLiteral("CloseWindow"), [this] { return ui::SharedCloseWindowAction(this); });
}

void ksAbout::Event_Open()
{
    Kestrome* app = App();
    Engine* engine = app ? app->Engine.get() : nullptr;
    if (engine && engine->GA)
        engine->GA->AddPageView(QStringLiteral("About"));

    m_lblVersion->setText(VersionText());

    const QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* screen = screens.isEmpty() ? nullptr : screens.first()) {
        const QRect s = screen->geometry();
        move(ui::CenteredEdge(s.width(), width()), ui::CenteredEdge(s.height(), height()));
    }
    ui::FitToScreen(this);

    ui::MarkWindowOpen(this);
}

void ksAbout::closeEvent(QCloseEvent* e)
{
    ui::SharedWindowClose(this);
    e->accept();
}
