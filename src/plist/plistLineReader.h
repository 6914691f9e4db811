#pragma once
#include <QString>

// Hands out the lines of a text one at a time, as the property-list reader
// consumes them. CR, LF and CR LF all end a line; the line end itself is not
// part of the line, and a line end at the very end of the text does not make
// an extra empty line.
class plistLineReader {
public:
    plistLineReader() = default;
    explicit plistLineReader(QString text) : m_text(std::move(text)) {}
    // Decodes UTF-8.
    static plistLineReader fromUtf8(const QByteArray& bytes);

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The next line; the empty text at the end.
    QString readLine();
    // Back to the first line.
    void rewind() { m_pos = 0; }

    // True the first time it is called for this text: lets the reader report
    // a too-deep nesting once per text, not once per container.
    bool firstDepthWarning() { const bool first = !m_depthWarned; m_depthWarned = true; return first; }

private:
    QString m_text;
    bool m_depthWarned = false;
    qsizetype m_pos = 0;
};
