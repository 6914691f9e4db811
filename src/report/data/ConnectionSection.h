#pragma once
#include "report/data/DBWrapper.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace OXB_DatabaseKit {

// The report file's "Connection" section, read back.
struct ConnectionInfo {
    QString db;        // the "db" member, empty when absent
    QString form;      // server / ODBC / Informix connection form (for the connection dialog)
    QString dbFile;    // "sqlite": the decoded native path of the database file
};

// Writes the "Connection" section of a wrapper. The password is never written.
nlohmann::ordered_json BuildConnectionJSON(const DBWrapper& wrapper);
// Reads the section; nothing when it is absent or not an object (the report
// is then not opened). A member the type needs that is missing raises the
// key-not-found failure.
std::optional<ConnectionInfo> ReadConnectionJSON(const nlohmann::ordered_json& report);

// Why the report's connection cannot even be offered for connecting, or an
// empty text: a server, ODBC or Informix section that lacks a member its
// connection form needs. Such a file is refused for what it is (only SQLite
// data sources can be connected), not with the missing member's name, which
// ReadConnectionJSON would raise.
QString RefusedConnection(const nlohmann::ordered_json& report);

// The wrapper for a connection read from a report file. "sqlite" opens the
// file read-only; server, ODBC and Informix connections cannot be made here
// and give no wrapper, with the reason in *error; any other type gives a new
// "SQLite" wrapper without a file whose schema is loaded.
std::unique_ptr<DBWrapper> OpenConnection(const ConnectionInfo& info, QString* error = nullptr);

// Base64 with a line break after every 76 characters.
QString Base64Lines(const QByteArray& data);

} // namespace OXB_DatabaseKit
