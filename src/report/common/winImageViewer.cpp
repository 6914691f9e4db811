#include "report/common/winImageViewer.h"

#include "report/common/PreferencesModule.h"
#include "report/common/modGlobals.h"
#include "report/texts/TextConstants.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMutex>
#include <QPixmap>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace {

constexpr int kPathRole = Qt::UserRole;

struct Handlers {
    QMutex lock;
    winImageViewer::StoreImageHandler store;
    winImageViewer::OpenFolderHandler openFolder;
};

Handlers& handlers()
{
    static Handlers h;
    return h;
}

void openFolderDefault(const QString& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));  // xdg-open on this desktop
}

} // namespace

winImageViewer::StoreImageHandler winImageViewer::setStoreImageHandler(StoreImageHandler handler)
{
    QMutexLocker l(&handlers().lock);
    StoreImageHandler old = std::move(handlers().store);
    handlers().store = std::move(handler);
    return old;
}

winImageViewer::OpenFolderHandler winImageViewer::setOpenFolderHandler(OpenFolderHandler handler)
{
    QMutexLocker l(&handlers().lock);
    OpenFolderHandler old = std::move(handlers().openFolder);
    handlers().openFolder = std::move(handler);
    return old;
}

winImageViewer::winImageViewer(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(mStrings::Stored_Images());
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(904, 644);

    m_lst = new QTreeWidget(this);
    m_lst->setObjectName(QStringLiteral("lst"));
    m_lst->setColumnCount(1);
    m_lst->setHeaderLabels({mStrings::Images()});
    m_lst->setRootIsDecorated(false);
    m_lst->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lst->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_seg = new QWidget(this);
    m_seg->setObjectName(QStringLiteral("segAddEditDelete1"));
    m_segAdd = new QToolButton(m_seg);
    m_segAdd->setText(QStringLiteral("+"));
    m_segAdd->setToolTip(QStringLiteral("Add"));
    m_segAdd->setGeometry(0, 0, 41, 24);
    m_segDelete = new QToolButton(m_seg);
    m_segDelete->setText(QString(QChar(0x2212)));  // minus sign
    m_segDelete->setToolTip(mStrings::Delete());
    m_segDelete->setGeometry(41, 0, 41, 24);
    m_seg->resize(82, 24);  // sized to fit its two segments
    connect(m_segAdd, &QToolButton::clicked, this, [this] { segAddEditDelete1_Action(0); });
    connect(m_segDelete, &QToolButton::clicked, this, [this] { segAddEditDelete1_Action(1); });

    m_imgDisplay = new QLabel(this);
    m_imgDisplay->setObjectName(QStringLiteral("imgDisplay"));
    m_imgDisplay->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    layoutControls();
    connect(m_lst, &QTreeWidget::itemSelectionChanged, this, &winImageViewer::lst_Change);

    // Opening: the list, then the preview as tall as the list.
    LoadList();
    m_imgDisplay->resize(m_imgDisplay->width(), m_lst->height());
}

void winImageViewer::layoutControls()
{
    // Designed for 904 × 644: the list keeps its left, top and bottom margins,
    // the segments their left and bottom margins, the preview all four.
    const int w = width(), h = height();
    m_lst->setGeometry(20, 20, 300, h - 20 - (644 - 597));
    m_seg->move(20, h - (644 - 600));
    m_imgDisplay->setGeometry(332, 20, w - 332 - (904 - 884), h - 20 - (644 - 597));
}

void winImageViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void winImageViewer::LoadList()
{
    m_lst->clear();
    const QString folder = PreferencesModule::AppImageDirectory();
    if (!folder.isEmpty()) {
        // Sorted by name: the order of a directory listing means nothing here.
        const QFileInfoList items = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                               QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& item : items) {
            const QString name = item.fileName();
            if (name.right(4).compare(QLatin1String(".png"), Qt::CaseInsensitive) != 0)
                continue;
            auto* row = new QTreeWidgetItem(m_lst, QStringList{name});
            row->setData(0, kPathRole, item.absoluteFilePath());
        }
    }
    if (m_lst->topLevelItemCount() > 0)
        m_lst->setCurrentItem(m_lst->topLevelItem(0));
}

void winImageViewer::lst_Change()
{
    const QList<QTreeWidgetItem*> selected = m_lst->selectedItems();
    if (selected.isEmpty())
        return;
    const QString path = selected.first()->data(0, kPathRole).toString();
    const QFileInfo info(path);
    // A row that yields no picture (a folder, a file gone since the list was
    // made, bytes that do not read as a picture) shows an empty preview: the
    // picture of the row before is not this row's content.
    QImage picture;
    if (path.isEmpty() || !info.isFile() || !picture.load(path)) {
        m_imgDisplay->clear();
        return;
    }
    m_imgDisplay->setPixmap(QPixmap::fromImage(picture));
}

void winImageViewer::segAddEditDelete1_Action(int index)
{
    if (index == 0)
        Handle_Add();
    else if (index == 1)
        Handle_Delete();
}

void winImageViewer::Handle_Add()
{
    StoreImageHandler store;
    {
        QMutexLocker l(&handlers().lock);
        store = handlers().store;
    }
    if (store)
        store();
    LoadList();
}

void winImageViewer::Handle_Delete()
{
    const QList<QTreeWidgetItem*> selected = m_lst->selectedItems();
    if (selected.isEmpty())
        return;
    const QString path = selected.first()->data(0, kPathRole).toString();

    // Cancel takes the place that the Escape key and the close box answer,
    // and it is the default button too, so that dismissing the question or
    // pressing Return does nothing at all; Delete sits in the alternate place,
    // so only a click on Delete deletes.
    const qint64 answer = modGlobals::Alert(modGlobals::AlertTypes::Question, mStrings::Remove_Image(),
                                            mStrings::Do_wish_to_delete_the_im(), mStrings::Go_To_Images_Folder(),
                                            mStrings::Cancel(), mStrings::Delete(), this, modGlobals::kAlertCancel);
    switch (answer) {
    case modGlobals::kAlertCancel:  // Cancel, Return, Escape, the close box
        return;
    case modGlobals::kAlertAlternate: {  // Delete: one file, never a folder
        const QFileInfo info(path);
        if (info.isFile() || info.isSymLink())
            QFile::remove(path);
        break;
    }
    case modGlobals::kAlertAction: {  // Go To Images Folder
        OpenFolderHandler open;
        {
            QMutexLocker l(&handlers().lock);
            open = handlers().openFolder;
        }
        const QString folder = PreferencesModule::AppImageDirectory();
        if (open)
            open(folder);
        else
            openFolderDefault(folder);
        break;
    }
    default:  // closed without a choice: nothing is deleted
        break;
    }
    LoadList();
}
