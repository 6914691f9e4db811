// The update code opens libcrypto and libzip when it first needs them; this
// program links neither, so it sees them come in at that moment and work.
#include "update/FeedSignature.h"
#include "update/ZipShell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool mapped(const char* library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// A 2048-bit RSA key made for this test, and its SHA-256 signature of kText.
const char* const kPublicKey =
    "30820122300d06092a864886f70d01010105000382010f003082010a0282010100a57883b0de21c4e78ca2f663c4c480fb89"
    "fe99399c4a932e14722cc4c78a89ce0f1acad510fd45c95157ad6fbcca3ebb47777f8fd19f1d9b39351748305da4df2c761e"
    "82bc2958cebf05035e3a04cfa4d743ecfabfd5769bdf88b393409b6d0c25dcdf914555ebc5782235e88df280b4cc443e064f"
    "87177953948e118e1fab33e45f73e01f899b1921bfec82633c74071d762d405c4a82615885d0a5858446878052acb2223e0e"
    "4b774d5af6a5aa8de5e19b8d78668a59058e0c646a4bfd7de58f784cbd39d6aa24e104f376d87646fc503770bc428ec29778"
    "c8fd82d218f64ca40d787e76ba775965432d0c13cc7e21a37d017732959713c28d31a8ce0dad850203010001";
const char* const kSignature =
    "6cf319ea91685f1dc7da41ddd905b992b88cdd97ed7c1d0952d5eb9956cb066de97cdd59689a39c0b288bd65f9855382e0b2"
    "d9094ff4e0184d284124bfbacb11a1d25e61208fee3e229768b179b3f96fd8305238a4cc56d2600393410eed0bc075f66a9a"
    "6744912253ff9b34ec0d78b3e5116c492a59f02f87b99b4b5f9992e504fb4b5058971a0126f165a8b93758173b2a72fb4d38"
    "0e423cd754859d998f61ca3369dad96c5d2223785b1d3020f9880a53321b2084df16bb79fc05de6e8a51dd0d296eb0e7fb72"
    "21ed3cc03547bfee92985a006df5cfbad803201a4184763912928f849fb04f93ebdc794ed2223509d7ca75d0e9542b1e651a"
    "cf01373e4704";
const char* const kText = "The feed text after its first line.\n";

// A zip archive holding "folder/hello.txt" ("hello\n", mode 0644).
const char* const kArchive =
    "504b03041400000000000000915d20303a36060000000600000010000000666f6c6465722f68656c6c6f2e74787468656c6c"
    "6f0a504b010214031400000000000000915d20303a360600000006000000100000000000000000000000a48100000000666f"
    "6c6465722f68656c6c6f2e747874504b050600000000010001003e000000340000000000";

} // namespace

TEST(LazyLibraries, SignatureCheckOpensLibcryptoAtFirstUse)
{
    ASSERT_FALSE(mapped("libcrypto")) << "libcrypto is mapped before any check";
    QString why;
    EXPECT_TRUE(Tembra::VerifyFeedSignature(kText, QByteArray::fromHex(kSignature), QString::fromLatin1(kPublicKey), &why))
        << why.toStdString();
    EXPECT_TRUE(mapped("libcrypto"));
    EXPECT_EQ(Tembra::PublicKeyBits(QString::fromLatin1(kPublicKey)), 2048);
    EXPECT_FALSE(Tembra::VerifyFeedSignature(QByteArray(kText) + "x", QByteArray::fromHex(kSignature),
                                             QString::fromLatin1(kPublicKey), &why));
    EXPECT_EQ(why, QStringLiteral("the signature does not match"));
}

TEST(LazyLibraries, UnpackingOpensLibzipAtFirstUse)
{
    ASSERT_FALSE(mapped("libzip")) << "libzip is mapped before any archive is opened";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath(QStringLiteral("update.zip"));
    {
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromHex(kArchive));
    }
    QString error;
    ASSERT_TRUE(Tembra::ZipShell::Unzip(archive, dir.filePath(QStringLiteral("out")), 1 << 20, 10, &error)) << error.toStdString();
    EXPECT_TRUE(mapped("libzip"));
    QFile hello(dir.filePath(QStringLiteral("out/folder/hello.txt")));
    ASSERT_TRUE(hello.open(QIODevice::ReadOnly));
    EXPECT_EQ(hello.readAll(), QByteArray("hello\n"));
}
