#pragma once
// Internal to the PDF layer: joins PDFs that cairo's PDF surface wrote for
// parts of one document into one PDF, page by page in the document's order.
// Only the form cairo writes is read: one classic cross-reference table, no
// object streams, no incremental updates, a flat page tree whose pages carry
// their own resources and media box. Anything else is refused with a reason,
// never guessed at.
#include <QByteArray>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace platform::pdfjoin {

// One PDF read for joining: where its objects lie, its page tree, catalogue
// and information dictionary.
struct Part {
    const char* data = nullptr;   // not owned; must outlive the part
    qsizetype size = 0;
    struct Object {
        int number = 0;
        qsizetype begin = 0, end = 0;   // from "N 0 obj" up to the next object
    };
    std::vector<Object> objects;   // in use, in file order
    int root = 0, info = 0, pages = 0;
    std::vector<int> kids;         // the page objects, in page order
    qsizetype headerEnd = 0;       // the "%PDF-" lines before the first object

    // Reads the PDF; false, with the reason, when it is not of the form above.
    bool read(const char* bytes, qsizetype length, QString* why);
};

// Writes one PDF holding the pages of the parts in the given order, each
// (part, page index within that part). The catalogue and the information
// dictionary are the first part's. write gets the output in pieces and
// answers false to stop. False, with the reason, when a part lacks a page
// asked for or a reference cannot be followed.
bool Join(const std::vector<Part>& parts, const std::vector<std::pair<int, int>>& order,
    const std::function<bool(const char*, qsizetype)>& write, QString* why);

// A stream of a part: its object, the data as it stands in the file, and
// the object that holds its length (cairo writes it after the stream).
struct Stream {
    int object = 0;
    qsizetype begin = 0, end = 0;
    int lengthObject = 0;
};

// The font programs of the part in compact font format that cairo embeds for
// composite fonts (/Subtype /CIDFontType0C), Flate-compressed, with their
// lengths in objects of their own.
std::vector<Stream> CompactFontPrograms(const Part& part);

// Writes the part again, each object in its place and under its number, with
// the data of the given streams replaced (their lengths following) and a new
// cross-reference table. False, with the reason, when the output cannot be
// written.
bool ReplaceStreams(const Part& part, const std::vector<std::pair<Stream, QByteArray>>& replaced,
    const std::function<bool(const char*, qsizetype)>& write, QString* why);

} // namespace platform::pdfjoin
