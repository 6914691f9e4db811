#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "report/common/PreferencesModule.h"
#include "report/common/winImageViewer.h"
#include "report/design/ReportImageStore.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <deque>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace OXB_PrintKit;

namespace {

// Answers the store's dialogs from queues and remembers what was asked.
class StorePrompter : public platform::Prompter {
public:
    StorePrompter() { m_previous = platform::setPrompter(this); }
    ~StorePrompter() override { platform::setPrompter(m_previous); }

    std::deque<QString> files;                       // open-file answers ("" = Cancel)
    std::deque<QString> names;                       // input answers ("" = Cancel)
    std::deque<platform::DialogButton> answers;      // message-dialog answers
    int fileDialogs = 0;
    QList<platform::InputBoxRequest> inputs;
    QList<platform::MessageDialogSpec> questions;

    void MessageBox(const QString&) override {}
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec& spec) override
    {
        questions.push_back(spec);
        return take(answers, platform::DialogButton::None);
    }
    QString InputBox(const platform::InputBoxRequest& request) override
    {
        inputs.push_back(request);
        return take(names, QString());
    }
    QString OpenFileDialog(const platform::OpenFileRequest& request) override
    {
        ++fileDialogs;
        EXPECT_TRUE(request.filter.isEmpty());  // every file can be chosen
        return take(files, QString());
    }

private:
    template <typename T>
    static T take(std::deque<T>& q, T none)
    {
        if (q.empty())
            return none;
        T v = q.front();
        q.pop_front();
        return v;
    }
    platform::Prompter* m_previous = nullptr;
};

QImage picture(int w, int h, QColor color)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(color);
    return img;
}

class ImageStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = PreferencesModule::AppImageDirectory();
        ASSERT_TRUE(folder.startsWith(appData.root()));
        ASSERT_TRUE(QFileInfo(folder).isDir());
    }
    QString stored(const QString& name) const { return QDir(folder).filePath(name); }
    void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray readBytes(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList storedFiles() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // A picture file outside the store, for dropping and choosing.
    QString sourceFile(const QString& fileName, const QImage& img, const char* format)
    {
        const QString path = QDir(sources.path()).filePath(fileName);
        EXPECT_TRUE(img.save(path, format));
        return path;
    }

    testsupport::TempAppData appData;
    QTemporaryDir sources;
    StorePrompter prompter;
    QString folder;
};

} // namespace

TEST(NameExtension, TakesTheTextAfterTheLastPoint)
{
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"Logo.JPG", "JPG"},     {"a.png.png", "png"},  {"archive.tar.gz", "gz"},
        {"noextension", ""},     {".png", ""},          {".hidden.png", ""},
        {"ends.with.", ""},      {"a.b c", ""},         {"a b.c", "c"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.extension));
    }
}

TEST_F(ImageStore, ResolvesAStoredPictureByItsExactName)
{
    ASSERT_TRUE(picture(7, 5, Qt::red).save(stored(QStringLiteral("Logo.png")), "PNG"));
    ASSERT_TRUE(picture(3, 3, Qt::blue).save(stored(QStringLiteral(" Logo.png")), "PNG"));

    const ZRP_Vorlen::PicturePtr logo = ResolveImage(QStringLiteral("Logo"));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->size(), QSize(7, 5));
    EXPECT_EQ(logo->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(logo->pixelColor(3, 2), QColor(Qt::red));

    // Not trimmed: the leading blank names another file.
    const ZRP_Vorlen::PicturePtr blank = ResolveImage(QStringLiteral(" Logo"));
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->size(), QSize(3, 3));

    EXPECT_FALSE(ResolveImage(QStringLiteral("Missing")));
    EXPECT_FALSE(ResolveImage(QStringLiteral("Logo.png")));  // the name, not the file name
}

TEST_F(ImageStore, ResolvesNothingForBlankNamesAndUnreadableFiles)
{
    writeBytes(stored(QStringLiteral("Broken.png")), QByteArray("this is no picture"));
    writeBytes(stored(QStringLiteral("Empty.png")), QByteArray());
    QDir(folder).mkdir(QStringLiteral("Folder.png"));
    for (const QString& name : {QString(), QStringLiteral("   "), QStringLiteral("\t"), QStringLiteral("Broken"),
                                QStringLiteral("Empty"), QStringLiteral("Folder")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(ResolveImage(name));
    }
}

TEST_F(ImageStore, NamesThatLeaveTheFolderResolveNothing)
{
    // Pictures beside and above the store, and a link in the store to one of them.
    const QString beside = QDir(QFileInfo(folder).absolutePath()).filePath(QStringLiteral("secret.png"));
    ASSERT_TRUE(picture(4, 4, Qt::green).save(beside, "PNG"));
    ASSERT_TRUE(picture(4, 4, Qt::green).save(QDir(appData.root()).filePath(QStringLiteral("top.png")), "PNG"));
    QDir(folder).mkdir(QStringLiteral("sub"));
    ASSERT_TRUE(picture(4, 4, Qt::green).save(stored(QStringLiteral("sub/inner.png")), "PNG"));
    ASSERT_TRUE(QFile::link(beside, stored(QStringLiteral("link.png"))));

    const QString names[] = {
        QStringLiteral("../secret"),         QStringLiteral("../../top"),        QStringLiteral("..\\secret"),
        QStringLiteral("sub/inner"),         QStringLiteral("sub/../../secret"), beside.chopped(4),
        QStringLiteral("link"),              QString::fromUtf8("secret\0x", 8),  QStringLiteral(".."),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(IsPictureName(name) && name != QStringLiteral("link"));
        EXPECT_FALSE(ResolveImage(name));
    }
    EXPECT_TRUE(IsPictureName(QStringLiteral("Logo v2.final")));
    EXPECT_FALSE(IsPictureName(QStringLiteral(".")));
}

// Two dots inside a name are part of one file name, not a way out.
TEST_F(ImageStore, NamesWithDotsInsideAreOrdinaryNames)
{
    const QString source = QDir(appData.root()).filePath(QStringLiteral("logo..v2.jpg"));
    ASSERT_TRUE(picture(5, 3, Qt::blue).save(source, "JPG"));
    EXPECT_EQ(StoreImage(source, QImage(source)), QStringLiteral("logo..v2"));
    EXPECT_TRUE(QFileInfo(stored(QStringLiteral("logo..v2.png"))).isFile());
    for (const QString& name : {QStringLiteral("logo..v2"), QStringLiteral("..logo"), QStringLiteral("logo..")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(IsPictureName(name));
    }
    ZRP_Vorlen::PicturePtr found = ResolveImage(QStringLiteral("logo..v2"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), QSize(5, 3));
    // A name that begins with a point has no extension: "...png" is one plain
    // file name, stored as it is.
    const QImage img = picture(2, 2, Qt::red);
    EXPECT_EQ(StoreImage(sourceFile(QStringLiteral("...png"), img, "PNG"), img), QStringLiteral("...png"));
    EXPECT_TRUE(QFileInfo(stored(QStringLiteral("...png.png"))).isFile());
    EXPECT_TRUE(ResolveImage(QStringLiteral("...png")));
}

TEST_F(ImageStore, ResolvesOnAWorkerThread)
{
    ASSERT_TRUE(picture(6, 2, Qt::red).save(stored(QStringLiteral("Logo.png")), "PNG"));
    ZRP_Vorlen::PicturePtr found;
    QThread* worker = QThread::create([&] { found = ResolveImage(QStringLiteral("Logo")); });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), QSize(6, 2));
}

TEST_F(ImageStore, DroppedFilesAreStoredAsPngUnderTheirBaseName)
{
    const struct {
        const char* fileName;
        const char* format;
        const char* name;  // result, and the stored file is name + ".png"
    } cases[] = {
        {"Logo.JPG", "JPG", "Logo"},
        {"a.png.png", "PNG", "a.png"},
        {".png", "PNG", ".png"},
        {"Photo.bmp", "BMP", "Photo"},
        {"noext", "PNG", "noext"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        const QImage img = picture(8, 4, Qt::blue);
        const QString path = sourceFile(QString::fromUtf8(c.fileName), img, c.format);
        const QString name = StoreImage(path, img);
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        const QString file = stored(name + QStringLiteral(".png"));
        EXPECT_EQ(QImageReader(file).format(), QByteArray("png"));  // encoded anew, not copied
        const ZRP_Vorlen::PicturePtr back = ResolveImage(name);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->size(), QSize(8, 4));
        EXPECT_EQ(back->pixelColor(1, 1), QColor(Qt::blue));
    }
    EXPECT_TRUE(prompter.questions.isEmpty());
}

TEST_F(ImageStore, DropsWithoutAFilePictureOrUsableNameStoreNothing)
{
    const QImage img = picture(2, 2, Qt::red);
    EXPECT_EQ(StoreImage(QString(), img), QString());
    EXPECT_EQ(StoreImage(QDir(sources.path()).filePath(QStringLiteral("gone.png")), img), QString());
    EXPECT_EQ(StoreImage(sourceFile(QStringLiteral("fine.png"), img, "PNG"), QImage()), QString());
    EXPECT_TRUE(storedFiles().isEmpty());
    EXPECT_TRUE(prompter.questions.isEmpty());
}

TEST_F(ImageStore, AnExistingPictureIsReplacedOnlyOnReplace)
{
    const QString target = stored(QStringLiteral("Logo.png"));
    const QImage newPicture = picture(9, 9, Qt::green);
    const QString dropped = sourceFile(QStringLiteral("Logo.jpeg"), newPicture, "PNG");

    const struct {
        platform::DialogButton answer;
        bool replaced;
    } cases[] = {
        {platform::DialogButton::Cancel, false},
        {platform::DialogButton::None, false},  // closed without a choice
        {platform::DialogButton::Action, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        ASSERT_TRUE(picture(3, 3, Qt::red).save(target, "PNG"));
        const QByteArray before = readBytes(target);
        prompter.questions.clear();
        prompter.answers = {c.answer};

        const QString name = StoreImage(dropped, newPicture);

        ASSERT_EQ(prompter.questions.size(), 1);
        const platform::MessageDialogSpec& q = prompter.questions.constFirst();
        EXPECT_EQ(q.icon, platform::MessageDialogSpec::Icon::Question);
        EXPECT_EQ(q.message, QStringLiteral("Replace Existing Image?"));
        EXPECT_EQ(q.explanation, QStringLiteral("An image with that name already exists.  Do you want to replace it?"));
        EXPECT_EQ(q.actionCaption, QStringLiteral("Replace"));
        EXPECT_TRUE(q.cancelVisible);
        EXPECT_EQ(q.cancelCaption, QStringLiteral("Cancel"));
        EXPECT_FALSE(q.alternateVisible);
        if (c.replaced) {
            EXPECT_EQ(name, QStringLiteral("Logo"));
            EXPECT_EQ(ResolveImage(name)->size(), QSize(9, 9));
        } else {
            EXPECT_EQ(name, QString());
            EXPECT_EQ(readBytes(target), before);
        }
        EXPECT_EQ(storedFiles(), QStringList{QStringLiteral("Logo.png")});  // no temporary left behind
    }
}

TEST_F(ImageStore, InteractiveCommandAsksForAFileAndAName)
{
    const QString chosen = sourceFile(QStringLiteral("photo.jpg"), picture(5, 6, Qt::red), "JPG");
    prompter.files = {chosen};
    prompter.names = {QStringLiteral(" Holiday 2024")};
    StoreImage();

    EXPECT_EQ(prompter.fileDialogs, 1);
    ASSERT_EQ(prompter.inputs.size(), 1);
    EXPECT_EQ(prompter.inputs.constFirst().prompt, QStringLiteral("Please name this image"));
    EXPECT_EQ(prompter.inputs.constFirst().okCaption, QStringLiteral("Store"));
    EXPECT_EQ(storedFiles(), QStringList{QStringLiteral(" Holiday 2024.png")});  // as typed
    EXPECT_EQ(QImageReader(stored(QStringLiteral(" Holiday 2024.png"))).format(), QByteArray("png"));
    EXPECT_TRUE(prompter.questions.isEmpty());
}

TEST_F(ImageStore, InteractiveCommandStoresNothingWhenTheUserStops)
{
    const QString good = sourceFile(QStringLiteral("good.png"), picture(4, 4, Qt::red), "PNG");

    const struct {
        const char* what;
        QString file;
        QString name;
        int inputsAsked;
    } cases[] = {
        {"file dialog cancelled", QString(), QStringLiteral("x"), 0},
        {"name cancelled or empty", good, QString(), 1},
        {"name leaves the folder", good, QStringLiteral("../escaped"), 1},
        {"name names a subfolder", good, QStringLiteral("sub/escaped"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.inputs.clear();
        prompter.files = {c.file};
        prompter.names = {c.name};
        StoreImage();
        EXPECT_EQ(prompter.inputs.size(), c.inputsAsked);
        prompter.names.clear();
    }
    EXPECT_TRUE(storedFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(QFileInfo(folder).absolutePath()).filePath(QStringLiteral("escaped.png"))));
    EXPECT_TRUE(prompter.questions.isEmpty());
}

// A chosen file that gives no picture is refused with a word: the box names
// the file and says why (it cannot be read, and the system's reason; or what
// it holds is no picture), and no name is asked for.
TEST_F(ImageStore, InteractiveCommandSaysWhyAChosenFileIsRefused)
{
    const QString notAPicture = QDir(sources.path()).filePath(QStringLiteral("notes.png"));
    writeBytes(notAPicture, QByteArray("plain text"));
    const QString empty = QDir(sources.path()).filePath(QStringLiteral("empty.jpg"));
    writeBytes(empty, QByteArray());
    // A file that no one can open, not even root: a socket.
    const QString socketFile = QDir(sources.path()).filePath(QStringLiteral("socket.png"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketFile);
    ASSERT_LT(size_t(encoded.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
    // One without read permission (root reads every file).
    const QString locked = sourceFile(QStringLiteral("locked.png"), picture(4, 4, Qt::red), "PNG");
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));

    const struct {
        const char* what;
        QString file;
        QString says;
    } cases[] = {
        {"not a picture", notAPicture, QStringLiteral("\"notes.png\" is not a picture that can be read (")},
        {"empty", empty, QStringLiteral("\"empty.jpg\" is not a picture that can be read (")},
        {"cannot be opened", socketFile, QStringLiteral("\"socket.png\" cannot be read: ")},
        {"no read permission", locked, QStringLiteral("\"locked.png\" cannot be read: Permission denied")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file == locked && ::geteuid() == 0)
            continue;
        prompter.inputs.clear();
        prompter.questions.clear();
        prompter.files = {c.file};
        prompter.names = {QStringLiteral("x")};
        StoreImage();
        EXPECT_TRUE(prompter.inputs.isEmpty());
        ASSERT_EQ(prompter.questions.size(), 1);
        EXPECT_EQ(prompter.questions.constFirst().message, QStringLiteral("The picture was not stored."));
        const QString says = prompter.questions.constFirst().explanation;
        EXPECT_TRUE(says.startsWith(c.says)) << says.toStdString();
        EXPECT_GT(says.size(), c.says.size()) << "a reason follows: " << says.toStdString();
        prompter.names.clear();
    }
    ::close(fd);
    EXPECT_TRUE(storedFiles().isEmpty());
}

TEST_F(ImageStore, InteractiveReplaceKeepsTheOldPictureOnCancel)
{
    ASSERT_TRUE(picture(3, 3, Qt::red).save(stored(QStringLiteral("Logo.png")), "PNG"));
    const QByteArray before = readBytes(stored(QStringLiteral("Logo.png")));
    const QString chosen = sourceFile(QStringLiteral("new.png"), picture(9, 9, Qt::green), "PNG");

    prompter.files = {chosen};
    prompter.names = {QStringLiteral("Logo")};
    prompter.answers = {platform::DialogButton::Cancel};
    StoreImage();
    EXPECT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(readBytes(stored(QStringLiteral("Logo.png"))), before);

    prompter.files = {chosen};
    prompter.names = {QStringLiteral("Logo")};
    prompter.answers = {platform::DialogButton::Action};
    StoreImage();
    EXPECT_EQ(prompter.questions.size(), 2);
    EXPECT_EQ(ResolveImage(QStringLiteral("Logo"))->size(), QSize(9, 9));
}

TEST_F(ImageStore, TheImagesWindowAddsThroughTheStore)
{
    const winImageViewer::StoreImageHandler old = winImageViewer::setStoreImageHandler({});
    InstallImageStore();
    {
        winImageViewer window;
        window.show();
        window.LoadList();
        ASSERT_EQ(window.lst()->topLevelItemCount(), 0);

        prompter.files = {sourceFile(QStringLiteral("x.png"), picture(4, 4, Qt::red), "PNG")};
        prompter.names = {QStringLiteral("Added")};
        window.segAddEditDelete1_Action(0);

        ASSERT_EQ(window.lst()->topLevelItemCount(), 1);
        EXPECT_EQ(window.lst()->topLevelItem(0)->text(0), QStringLiteral("Added.png"));
    }
    winImageViewer::setStoreImageHandler(old);
}
