#pragma once
#include <QString>

// The program's file types, as the file dialogs use them for their filters.
namespace ProjectFileTypes {

// One kind of file: what a file dialog shows and lets the user pick.
struct FileType {
    QString Name;
    QString Extensions; // each with its leading point, separated by ";"
    QString MacType;
    QString MacCreator;
    QString MimeType;
    QString ConformsTo;
    bool Imported = false;

    // The Qt filter text: "Name (*.ext1 *.ext2)".
    QString Filter() const;
};

// Creates the report file type (once; later calls keep the first object).
void _Initialize();
// The report definition file type; null before _Initialize.
const FileType* VorlenDesigner();

} // namespace ProjectFileTypes
