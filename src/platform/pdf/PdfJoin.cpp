#include "platform/pdf/PdfJoin.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace platform::pdfjoin {

namespace {

bool isWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
        return true;
    default:
        return false;
    }
}

struct Token {
    enum Kind { End, Integer, Number, Name, String, DictOpen, DictClose, ArrayOpen, ArrayClose, Keyword, Other };
    Kind kind = End;
    const char* begin = nullptr;
    const char* end = nullptr;
    bool is(const char* word) const
    {
        const size_t n = std::strlen(word);
        return size_t(end - begin) == n && std::memcmp(begin, word, n) == 0;
    }
    long long integer() const
    {
        long long v = -1;
        std::from_chars(begin, end, v);
        return v;
    }
};

// The tokens of PDF's object syntax; comments are skipped, strings taken
// whole (nested parentheses and escapes), stream data is never entered.
class Lexer {
public:
    Lexer(const char* begin, const char* end)
        : p(begin)
        , e(end)
    {
    }

    Token next()
    {
        for (;;) {
            while (p < e && isWhite(*p))
                ++p;
            if (p < e && *p == '%') {
                while (p < e && *p != '\n' && *p != '\r')
                    ++p;
                continue;
            }
            break;
        }
        Token t;
        t.begin = p;
        if (p >= e) {
            t.end = p;
            return t;
        }
        const char c = *p;
        if (c == '/') {
            ++p;
            while (p < e && !isWhite(*p) && !isDelimiter(*p))
                ++p;
            t.kind = Token::Name;
        } else if (c == '(') {
            int depth = 0;
            while (p < e) {
                const char ch = *p++;
                if (ch == '\\') {
                    if (p < e)
                        ++p;
                } else if (ch == '(') {
                    ++depth;
                } else if (ch == ')' && --depth == 0) {
                    break;
                }
            }
            t.kind = Token::String;
        } else if (c == '<') {
            if (p + 1 < e && p[1] == '<') {
                p += 2;
                t.kind = Token::DictOpen;
            } else {
                while (p < e && *p != '>')
                    ++p;
                if (p < e)
                    ++p;
                t.kind = Token::String;
            }
        } else if (c == '>') {
            if (p + 1 < e && p[1] == '>') {
                p += 2;
                t.kind = Token::DictClose;
            } else {
                ++p;
                t.kind = Token::Other;
            }
        } else if (c == '[') {
            ++p;
            t.kind = Token::ArrayOpen;
        } else if (c == ']') {
            ++p;
            t.kind = Token::ArrayClose;
        } else if (c == '{' || c == '}' || c == ')') {
            ++p;
            t.kind = Token::Other;
        } else {
            while (p < e && !isWhite(*p) && !isDelimiter(*p))
                ++p;
            bool digits = true, number = true;
            for (const char* q = t.begin; q < p; ++q) {
                const bool digit = *q >= '0' && *q <= '9';
                digits = digits && digit;
                number = number && (digit || *q == '.' || *q == '-' || *q == '+');
            }
            t.kind = digits ? Token::Integer : number ? Token::Number : Token::Keyword;
        }
        t.end = p;
        return t;
    }

    Token peek()
    {
        const char* saved = p;
        const Token t = next();
        p = saved;
        return t;
    }

    const char* pos() const { return p; }

private:
    const char* p;
    const char* e;
};

// One entry of a dictionary: its key and the tokens of its value (a
// reference is three tokens, an array or dictionary all of its own).
struct Entry {
    Token key;
    std::vector<Token> value;
    bool isReference() const
    {
        return value.size() == 3 && value[0].kind == Token::Integer && value[1].kind == Token::Integer
            && value[2].is("R");
    }
    int reference() const { return isReference() ? int(value[0].integer()) : 0; }
};

// Reads the dictionary whose "<<" the lexer has just passed.
bool readDictionary(Lexer& lx, std::vector<Entry>& out)
{
    for (;;) {
        const Token key = lx.next();
        if (key.kind == Token::DictClose)
            return true;
        if (key.kind != Token::Name)
            return false;
        Entry entry;
        entry.key = key;
        const Token first = lx.next();
        entry.value.push_back(first);
        if (first.kind == Token::DictOpen || first.kind == Token::ArrayOpen) {
            int depth = 1;
            while (depth > 0) {
                const Token t = lx.next();
                if (t.kind == Token::End)
                    return false;
                if (t.kind == Token::DictOpen || t.kind == Token::ArrayOpen)
                    ++depth;
                else if (t.kind == Token::DictClose || t.kind == Token::ArrayClose)
                    --depth;
                entry.value.push_back(t);
            }
        } else if (first.kind == Token::Integer) {
            Lexer ahead = lx;
            const Token gen = ahead.next();
            const Token r = ahead.next();
            if (gen.kind == Token::Integer && r.is("R")) {
                entry.value.push_back(lx.next());
                entry.value.push_back(lx.next());
            }
        } else if (first.kind == Token::End || first.kind == Token::DictClose || first.kind == Token::ArrayClose) {
            return false;
        }
        out.push_back(std::move(entry));
    }
}

const Entry* find(const std::vector<Entry>& entries, const char* key)
{
    for (const Entry& e : entries)
        if (e.key.is(key))
            return &e;
    return nullptr;
}

// The lexer of an object's body, past its "N 0 obj" (checked when the part
// was read).
Lexer bodyOf(const Part& part, const Part::Object& o)
{
    Lexer lx(part.data + o.begin, part.data + o.end);
    lx.next();
    lx.next();
    lx.next();
    return lx;
}

// Walks the tokens of an object's dictionary part, up to "stream" (its data
// is never entered) or "endobj": visit(token, the one before, the one before
// that) for each, answering false to stop; the walk then answers false.
template <typename Visit>
bool walk(Lexer& lx, Visit&& visit)
{
    Token before2, before1;
    for (;;) {
        const Token t = lx.next();
        if (t.kind == Token::End || (t.kind == Token::Keyword && (t.is("stream") || t.is("endobj"))))
            return true;
        if (!visit(t, before1, before2))
            return false;
        before2 = before1;
        before1 = t;
    }
}

// Whether t ends a reference "number generation R"; number is before2.
bool endsReference(const Token& t, const Token& before1, const Token& before2)
{
    return t.kind == Token::Keyword && t.is("R") && before2.kind == Token::Integer && before1.kind == Token::Integer;
}

// The dictionary of an object ("N 0 obj << ... >>").
bool objectDictionary(const Part& part, const Part::Object& o, std::vector<Entry>& out)
{
    Lexer lx = bodyOf(part, o);
    if (lx.next().kind != Token::DictOpen)
        return false;
    return readDictionary(lx, out);
}

// Output in pieces of about a megabyte; large stream data passes through.
class Output {
public:
    explicit Output(const std::function<bool(const char*, qsizetype)>& write)
        : m_write(write)
    {
        m_buffer.reserve(kBuffer + 4096);
    }
    void put(const char* data, qsizetype n)
    {
        m_position += n;
        if (n > kBuffer / 4) {
            flush();
            if (m_ok)
                m_ok = m_write(data, n);
            return;
        }
        m_buffer.append(data, n);
        if (m_buffer.size() >= kBuffer)
            flush();
    }
    void put(const char* text) { put(text, qsizetype(std::strlen(text))); }
    void putNumber(long long v, int width = 0)
    {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        for (int pad = width - int(r.ptr - digits); pad > 0; --pad)
            put("0", 1);
        put(digits, r.ptr - digits);
    }
    void flush()
    {
        if (m_ok && !m_buffer.isEmpty())
            m_ok = m_write(m_buffer.constData(), m_buffer.size());
        m_buffer.clear();
    }
    qint64 position() const { return m_position; }
    bool ok() const { return m_ok; }

private:
    static constexpr qsizetype kBuffer = 1 << 20;
    const std::function<bool(const char*, qsizetype)>& m_write;
    QByteArray m_buffer;
    qint64 m_position = 0;
    bool m_ok = true;
};

// Writes an object under its new number with every reference in it
// renumbered; stream data is copied as it stands.
bool rewrite(const Part& part, const Part::Object& o, const std::vector<int>& numbers, int number, Output& out,
    QString* why)
{
    Lexer lx = bodyOf(part, o);
    out.putNumber(number);
    out.put(" 0 obj");
    const char* copied = lx.pos();
    const bool whole = walk(lx, [&](const Token& t, const Token& before1, const Token& before2) {
        if (!endsReference(t, before1, before2))
            return true;
        const long long old = before2.integer();
        if (old <= 0 || old >= qsizetype(numbers.size()) || numbers[size_t(old)] == 0) {
            *why = QStringLiteral("object %1 refers to object %2, which the part lacks").arg(o.number).arg(old);
            return false;
        }
        out.put(copied, before2.begin - copied);
        out.putNumber(numbers[size_t(old)]);
        copied = before2.end;
        return true;
    });
    if (!whole)
        return false;
    out.put(copied, part.data + o.end - copied);
    return true;
}

// The objects an object refers to, and whether it is a picture (an image
// XObject) or a font, from its dictionary; stream data is not entered.
// The cross-reference table of objects 1 to size - 1 (an offset below 0:
// no such object), the trailer naming the catalogue and, when there is one
// (info != 0), the document information, and the end of the file.
bool writeXrefAndTrailer(Output& out, const std::vector<qint64>& offsets, int size, int root, int info, QString* why)
{
    const qint64 xref = out.position();
    out.put("xref\n0 ");
    out.putNumber(size);
    out.put("\n0000000000 65535 f \n");
    for (int n = 1; n < size; ++n) {
        if (offsets[size_t(n)] < 0) {
            out.put("0000000000 65535 f \n");
            continue;
        }
        out.putNumber(offsets[size_t(n)], 10);
        out.put(" 00000 n \n");
    }
    out.put("trailer\n<< /Size ");
    out.putNumber(size);
    out.put("\n   /Root ");
    out.putNumber(root);
    out.put(" 0 R\n");
    if (info) {
        out.put("   /Info ");
        out.putNumber(info);
        out.put(" 0 R\n");
    }
    out.put(">>\nstartxref\n");
    out.putNumber(xref);
    out.put("\n%%EOF\n");
    out.flush();
    if (!out.ok()) {
        *why = QStringLiteral("the output could not be written");
        return false;
    }
    return true;
}

struct Links {
    std::vector<int> refs;
    bool shared = false;   // a picture or a font: what several parts may hold alike
};

Links linksOf(const Part& part, const Part::Object& o)
{
    Links links;
    Lexer lx = bodyOf(part, o);
    walk(lx, [&](const Token& t, const Token& before1, const Token& before2) {
        if (endsReference(t, before1, before2))
            links.refs.push_back(int(before2.integer()));
        if (t.kind == Token::Name && before1.kind == Token::Name
            && ((t.is("/Image") && before1.is("/Subtype")) || (t.is("/Font") && before1.is("/Type"))))
            links.shared = true;
        return true;
    });
    return links;
}

} // namespace

bool Part::read(const char* bytes, qsizetype length, QString* why)
{
    data = bytes;
    size = length;
    objects.clear();
    kids.clear();
    auto refuse = [&](const QString& reason) {
        *why = reason;
        return false;
    };
    if (length < 32 || std::memcmp(bytes, "%PDF-", 5) != 0)
        return refuse(QStringLiteral("not a PDF"));
    // The last "startxref" in the file's tail.
    const qsizetype tail = std::max<qsizetype>(0, length - 1024);
    qsizetype at = -1;
    for (qsizetype i = length - 9; i >= tail; --i)
        if (std::memcmp(bytes + i, "startxref", 9) == 0) {
            at = i;
            break;
        }
    if (at < 0)
        return refuse(QStringLiteral("no startxref"));
    Lexer tailLexer(bytes + at + 9, bytes + length);
    const Token xrefAt = tailLexer.next();
    if (xrefAt.kind != Token::Integer || xrefAt.integer() <= 0 || xrefAt.integer() >= at)
        return refuse(QStringLiteral("a bad startxref"));
    const qsizetype xref = qsizetype(xrefAt.integer());

    Lexer lx(bytes + xref, bytes + length);
    if (!lx.next().is("xref"))
        return refuse(QStringLiteral("no cross-reference table (a cross-reference stream?)"));
    struct Used { qsizetype offset; int number; };
    std::vector<Used> used;
    for (;;) {
        const Token first = lx.next();
        if (first.is("trailer"))
            break;
        const Token count = lx.next();
        if (first.kind != Token::Integer || count.kind != Token::Integer)
            return refuse(QStringLiteral("a damaged cross-reference table"));
        const long long start = first.integer(), n = count.integer();
        for (long long i = 0; i < n; ++i) {
            const Token offset = lx.next(), gen = lx.next(), type = lx.next();
            if (offset.kind != Token::Integer || gen.kind != Token::Integer)
                return refuse(QStringLiteral("a damaged cross-reference entry"));
            if (type.is("n")) {
                if (gen.integer() != 0)
                    return refuse(QStringLiteral("an object of a later generation"));
                used.push_back({qsizetype(offset.integer()), int(start + i)});
            } else if (!type.is("f")) {
                return refuse(QStringLiteral("a damaged cross-reference entry"));
            }
        }
    }
    if (lx.next().kind != Token::DictOpen)
        return refuse(QStringLiteral("no trailer dictionary"));
    std::vector<Entry> trailer;
    if (!readDictionary(lx, trailer))
        return refuse(QStringLiteral("a damaged trailer"));
    for (const char* unsupported : {"/Prev", "/Encrypt", "/XRefStm"})
        if (find(trailer, unsupported))
            return refuse(QStringLiteral("a trailer with %1").arg(QLatin1String(unsupported)));
    const Entry* rootEntry = find(trailer, "/Root");
    const Entry* infoEntry = find(trailer, "/Info");
    if (!rootEntry || !rootEntry->isReference())
        return refuse(QStringLiteral("no catalogue"));
    root = rootEntry->reference();
    info = infoEntry && infoEntry->isReference() ? infoEntry->reference() : 0;

    std::sort(used.begin(), used.end(), [](const Used& a, const Used& b) { return a.offset < b.offset; });
    int highest = 0;
    for (size_t i = 0; i < used.size(); ++i) {
        Object o;
        o.number = used[i].number;
        o.begin = used[i].offset;
        o.end = i + 1 < used.size() ? used[i + 1].offset : xref;
        if (o.begin <= 0 || o.end <= o.begin || o.end > xref)
            return refuse(QStringLiteral("objects out of place"));
        Lexer head(bytes + o.begin, bytes + o.end);
        const Token num = head.next(), gen = head.next(), obj = head.next();
        if (num.kind != Token::Integer || num.integer() != o.number || !gen.is("0") || !obj.is("obj"))
            return refuse(QStringLiteral("object %1 is not where the table says").arg(o.number));
        highest = std::max(highest, o.number);
        objects.push_back(o);
    }
    if (objects.empty())
        return refuse(QStringLiteral("no objects"));
    headerEnd = objects.front().begin;
    std::vector<int> index(size_t(highest) + 1, -1);
    for (size_t i = 0; i < objects.size(); ++i)
        index[size_t(objects[i].number)] = int(i);
    auto object = [&](int number) -> const Object* {
        return number > 0 && number <= highest && index[size_t(number)] >= 0 ? &objects[size_t(index[size_t(number)])]
                                                                              : nullptr;
    };

    // A catalogue that holds only its page tree, and a flat page tree that
    // holds only its pages: nothing that the join would drop.
    std::vector<Entry> catalogue;
    const Object* rootObject = object(root);
    if (!rootObject || !objectDictionary(*this, *rootObject, catalogue))
        return refuse(QStringLiteral("a damaged catalogue"));
    for (const Entry& e : catalogue)
        if (!e.key.is("/Type") && !e.key.is("/Pages"))
            return refuse(QStringLiteral("a catalogue with more than its pages"));
    const Entry* pagesEntry = find(catalogue, "/Pages");
    if (!pagesEntry || !pagesEntry->isReference())
        return refuse(QStringLiteral("a catalogue without pages"));
    pages = pagesEntry->reference();
    std::vector<Entry> tree;
    const Object* pagesObject = object(pages);
    if (!pagesObject || !objectDictionary(*this, *pagesObject, tree))
        return refuse(QStringLiteral("a damaged page tree"));
    for (const Entry& e : tree)
        if (!e.key.is("/Type") && !e.key.is("/Kids") && !e.key.is("/Count"))
            return refuse(QStringLiteral("a page tree with inherited attributes"));
    const Entry* kidsEntry = find(tree, "/Kids");
    if (!kidsEntry || kidsEntry->value.size() < 2 || kidsEntry->value.front().kind != Token::ArrayOpen)
        return refuse(QStringLiteral("a page tree without pages"));
    const std::vector<Token>& v = kidsEntry->value;
    for (size_t i = 1; i + 1 < v.size(); i += 3) {
        if (i + 2 >= v.size() || v[i].kind != Token::Integer || v[i + 1].kind != Token::Integer || !v[i + 2].is("R"))
            return refuse(QStringLiteral("a damaged page list"));
        kids.push_back(int(v[i].integer()));
    }
    for (int kid : kids) {
        std::vector<Entry> page;
        const Object* pageObject = object(kid);
        if (!pageObject || !objectDictionary(*this, *pageObject, page))
            return refuse(QStringLiteral("a damaged page"));
        const Entry* type = find(page, "/Type");
        const Entry* parent = find(page, "/Parent");
        if (!type || type->value.size() != 1 || !type->value.front().is("/Page") || !parent
            || parent->reference() != pages)
            return refuse(QStringLiteral("a nested page tree"));
    }
    if (info && !object(info))
        return refuse(QStringLiteral("a missing information dictionary"));
    return true;
}

bool Join(const std::vector<Part>& parts, const std::vector<std::pair<int, int>>& order,
    const std::function<bool(const char*, qsizetype)>& write, QString* why)
{
    if (parts.empty()) {
        *why = QStringLiteral("nothing to join");
        return false;
    }
    // What each object refers to.
    const size_t count = parts.size();
    std::vector<std::vector<int>> index(count);        // object number to its place in the part
    std::vector<std::vector<Links>> links(count);
    for (size_t k = 0; k < count; ++k) {
        const Part& part = parts[k];
        int highest = 0;
        for (const Part::Object& o : part.objects)
            highest = std::max(highest, o.number);
        index[k].assign(size_t(highest) + 1, -1);
        links[k].reserve(part.objects.size());
        for (size_t i = 0; i < part.objects.size(); ++i) {
            index[k][size_t(part.objects[i].number)] = int(i);
            links[k].push_back(linksOf(part, part.objects[i]));
        }
    }
    auto place = [&](size_t k, int number) {
        return number > 0 && size_t(number) < index[k].size() ? index[k][size_t(number)] : -1;
    };

    // Each part embeds the pictures and fonts its pages show, so a picture on
    // the pages of several parts would be stored several times: the same
    // picture or font (the same bytes, with the same bytes behind every
    // reference) is kept once. A font subset differs between parts with the
    // glyphs their pages use; a title's bold font is often the same.
    // Its digest covers the object without its number, with each reference
    // replaced by the digest of what it refers to.
    std::vector<std::vector<QByteArray>> digests(count);
    for (size_t k = 0; k < count; ++k)
        digests[k].resize(parts[k].objects.size());
    std::function<QByteArray(size_t, int, int)> digest = [&](size_t k, int i, int depth) -> QByteArray {
        QByteArray& d = digests[k][size_t(i)];
        if (!d.isEmpty() || depth > 8)
            return d;
        const Part::Object& o = parts[k].objects[size_t(i)];
        QCryptographicHash hash(QCryptographicHash::Blake2b_256);
        Lexer lx = bodyOf(parts[k], o);
        // The bytes between references, and for each reference the digest
        // of what it refers to instead of its number.
        const char* hashed = lx.pos();
        const bool whole = walk(lx, [&](const Token& t, const Token& before1, const Token& before2) {
            if (!endsReference(t, before1, before2))
                return true;
            const int at = place(k, int(before2.integer()));
            const QByteArray inner = at < 0 ? QByteArray() : digest(k, at, depth + 1);
            if (inner.isEmpty())
                return false;
            hash.addData(QByteArrayView(hashed, before2.begin - hashed));
            hash.addData(inner);
            hashed = t.end;
            return true;
        });
        if (!whole)
            return QByteArray();
        hash.addData(QByteArrayView(hashed, parts[k].data + o.end - hashed));
        d = hash.result();
        return d;
    };
    // same[k][i]: the part and place of the first copy, for a later copy.
    std::vector<std::vector<std::pair<int, int>>> same(count);
    QHash<QByteArray, std::pair<int, int>> firstCopy;
    for (size_t k = 0; k < count; ++k) {
        same[k].assign(parts[k].objects.size(), {-1, -1});
        for (size_t i = 0; i < parts[k].objects.size(); ++i) {
            if (!links[k][i].shared)
                continue;
            const QByteArray d = digest(k, int(i), 0);
            if (d.isEmpty())
                continue;
            const auto it = firstCopy.constFind(d);
            if (it == firstCopy.constEnd())
                firstCopy.insert(d, {int(k), int(i)});
            else
                same[k][i] = *it;
        }
    }

    // Only what the pages asked for reach, through the first copies, is
    // written: a later copy and what only it referred to are left out.
    std::vector<std::vector<char>> reached(count);
    for (size_t k = 0; k < count; ++k)
        reached[k].assign(parts[k].objects.size(), 0);
    std::vector<std::pair<size_t, int>> pending;
    auto reach = [&](size_t k, int number) {
        int at = place(k, number);
        if (at < 0)
            return;
        if (same[k][size_t(at)].first >= 0) {
            const auto [k0, i0] = same[k][size_t(at)];
            k = size_t(k0);
            at = i0;
        }
        const int n = parts[k].objects[size_t(at)].number;
        if (reached[k][size_t(at)] || n == parts[k].pages || n == parts[k].root || n == parts[k].info)
            return;
        reached[k][size_t(at)] = 1;
        pending.emplace_back(k, at);
    };
    for (const auto& [k, i] : order) {
        if (k < 0 || size_t(k) >= count || i < 0 || size_t(i) >= parts[size_t(k)].kids.size()) {
            *why = QStringLiteral("page %1 of part %2 is missing").arg(i + 1).arg(k + 1);
            return false;
        }
        reach(size_t(k), parts[size_t(k)].kids[size_t(i)]);
    }
    // What the first part's catalogue and information dictionary refer to.
    for (int special : {parts[0].root, parts[0].info})
        if (const int at = place(0, special); at >= 0)
            for (int ref : links[0][size_t(at)].refs)
                reach(0, ref);
    while (!pending.empty()) {
        const auto [k, at] = pending.back();
        pending.pop_back();
        for (int ref : links[k][size_t(at)].refs)
            reach(k, ref);
    }

    // 1 is the page tree, 2 the catalogue, 3 the information dictionary;
    // then what is written of each part in turn.
    constexpr int kPages = 1, kCatalogue = 2, kInfo = 3;
    int next = 4;
    std::vector<std::vector<int>> numbers(count);
    for (size_t k = 0; k < count; ++k) {
        const Part& part = parts[k];
        numbers[k].assign(index[k].size(), 0);
        for (size_t i = 0; i < part.objects.size(); ++i) {
            const Part::Object& o = part.objects[i];
            int& n = numbers[k][size_t(o.number)];
            if (o.number == part.pages)
                n = kPages;
            else if (o.number == part.root)
                n = kCatalogue;
            else if (o.number == part.info)
                n = kInfo;
            else if (reached[k][i])
                n = next++;
        }
    }
    // A later copy answers to the number of the first.
    for (size_t k = 0; k < count; ++k)
        for (size_t i = 0; i < parts[k].objects.size(); ++i)
            if (const auto [k0, i0] = same[k][i]; k0 >= 0)
                numbers[k][size_t(parts[k].objects[i].number)]
                    = numbers[size_t(k0)][size_t(parts[size_t(k0)].objects[size_t(i0)].number)];
    std::vector<qint64> offsets(size_t(next), -1);
    Output out(write);
    out.put(parts[0].data, parts[0].headerEnd);
    for (size_t k = 0; k < parts.size(); ++k) {
        const Part& part = parts[k];
        for (size_t i = 0; i < part.objects.size(); ++i) {
            const Part::Object& o = part.objects[i];
            if (!reached[k][i])
                continue;
            const int number = numbers[k][size_t(o.number)];
            offsets[size_t(number)] = out.position();
            if (!rewrite(part, o, numbers[k], number, out, why))
                return false;
        }
    }
    offsets[kPages] = out.position();
    out.put("1 0 obj\n<< /Type /Pages\n   /Kids [");
    for (const auto& [k, i] : order) {
        if (k < 0 || size_t(k) >= parts.size() || i < 0 || size_t(i) >= parts[size_t(k)].kids.size()) {
            *why = QStringLiteral("page %1 of part %2 is missing").arg(i + 1).arg(k + 1);
            return false;
        }
        out.put(" ");
        out.putNumber(numbers[size_t(k)][size_t(parts[size_t(k)].kids[size_t(i)])]);
        out.put(" 0 R");
    }
    out.put(" ]\n   /Count ");
    out.putNumber(qint64(order.size()));
    out.put("\n>>\nendobj\n");
    const Part& first = parts[0];
    for (const Part::Object& o : first.objects) {
        if (o.number == first.root || (first.info && o.number == first.info)) {
            const int number = o.number == first.root ? kCatalogue : kInfo;
            offsets[size_t(number)] = out.position();
            if (!rewrite(first, o, numbers[0], number, out, why))
                return false;
        }
    }
    return writeXrefAndTrailer(out, offsets, next, kCatalogue, first.info ? kInfo : 0, why);
}

std::vector<Stream> CompactFontPrograms(const Part& part)
{
    std::vector<Stream> found;
    QHash<int, const Part::Object*> byNumber;
    for (const Part::Object& o : part.objects)
        byNumber.insert(o.number, &o);
    for (const Part::Object& o : part.objects) {
        Lexer lx = bodyOf(part, o);
        if (lx.next().kind != Token::DictOpen)
            continue;
        std::vector<Entry> dict;
        if (!readDictionary(lx, dict))
            continue;
        const Entry* subtype = find(dict, "/Subtype");
        const Entry* filter = find(dict, "/Filter");
        const Entry* length = find(dict, "/Length");
        if (!subtype || subtype->value.size() != 1 || !subtype->value.front().is("/CIDFontType0C") || !filter
            || filter->value.size() != 1 || !filter->value.front().is("/FlateDecode") || !length
            || find(dict, "/DecodeParms"))
            continue;
        // cairo writes the length as an object of its own, after the data.
        if (!length->isReference())
            continue;
        Stream stream;
        stream.object = o.number;
        stream.lengthObject = length->reference();
        const Part::Object* holder = byNumber.value(stream.lengthObject);
        if (!holder)
            continue;
        Lexer value = bodyOf(part, *holder);
        const Token t = value.next();
        if (t.kind != Token::Integer || !value.next().is("endobj"))
            continue;
        const long long bytes = t.integer();
        const Token keyword = lx.next();
        if (bytes < 0 || !keyword.is("stream"))
            continue;
        // The data starts after the end of the "stream" line.
        qsizetype at = keyword.end - part.data;
        if (at < o.end && part.data[at] == '\r')
            ++at;
        if (at >= o.end || part.data[at] != '\n')
            continue;
        ++at;
        if (bytes > o.end - at)
            continue;
        Lexer after(part.data + at + bytes, part.data + o.end);
        if (!after.next().is("endstream"))
            continue;
        stream.begin = at;
        stream.end = at + qsizetype(bytes);
        found.push_back(stream);
    }
    return found;
}

bool ReplaceStreams(const Part& part, const std::vector<std::pair<Stream, QByteArray>>& replaced,
    const std::function<bool(const char*, qsizetype)>& write, QString* why)
{
    QHash<int, const std::pair<Stream, QByteArray>*> streams, lengths;
    for (const auto& r : replaced) {
        streams.insert(r.first.object, &r);
        if (r.first.lengthObject)
            lengths.insert(r.first.lengthObject, &r);
    }
    int highest = 0;
    for (const Part::Object& o : part.objects)
        highest = std::max(highest, o.number);
    std::vector<qint64> offsets(size_t(highest) + 1, -1);
    Output out(write);
    out.put(part.data, part.headerEnd);
    for (const Part::Object& o : part.objects) {
        offsets[size_t(o.number)] = out.position();
        if (const auto* r = streams.value(o.number)) {
            // The dictionary stays: its length is the object written below.
            const Stream& s = r->first;
            const QByteArray& data = r->second;
            out.put(part.data + o.begin, s.begin - o.begin);
            out.put(data.constData(), data.size());
            out.put(part.data + s.end, o.end - s.end);
        } else if (const auto* r = lengths.value(o.number)) {
            out.putNumber(o.number);
            out.put(" 0 obj\n   ");
            out.putNumber(r->second.size());
            out.put("\nendobj\n");
        } else {
            out.put(part.data + o.begin, o.end - o.begin);
        }
    }
    return writeXrefAndTrailer(out, offsets, highest + 1, part.root, part.info, why);
}

} // namespace platform::pdfjoin
