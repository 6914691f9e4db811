#pragma once
#include <QString>
#include <QVector>

// The stored text form of a data-source connection: a type word and its
// fields joined by ",", never holding a password, and the connection
// favourites kept in the report settings.
namespace ConnectionStrings {

// The location field of an SQLite connection: the Base64 form (lines of at
// most 76 characters) of the file's absolute path in UTF-8, so paths with
// commas, blanks or any other character survive the "," split.
QString EncodeLocation(const QString& path);
// The path of a location field; also reads a plain absolute path (the form
// older connection strings carry). Empty when the field names nothing.
QString DecodeLocation(const QString& field);
// "SQLite," and the location field of the file ("SQLite," alone without one).
QString SQLiteConnectionString(const QString& path);

// The text of an ODBC data source without its PWD=... part.
QString StripDsnPassword(const QString& dsn);
// The connection string without any password it may carry: the PWD=... of an
// ODBC or Informix data source, the sixth field of a server string.
QString StripPassword(const QString& connectionString);

struct Favorite {
    QString name;
    QString connection;
};
// Reads the stored form: entries joined by "||", each the name, "," and the
// connection string; an entry without a comma is skipped.
QVector<Favorite> ParseFavorites(const QString& stored);
// Writes the stored form; the connection strings go without passwords.
QString FormatFavorites(const QVector<Favorite>& favorites);
// A name the stored form cannot keep: one holding "," or "||".
bool NameHasSeparator(const QString& name);

} // namespace ConnectionStrings
