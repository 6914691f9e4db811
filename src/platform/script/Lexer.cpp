#include "platform/script/Lexer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace platform::script {

namespace {
struct KwEntry {
    std::string_view name;
    Kw id;
};
// Sorted by name for the binary search.
constexpr std::array<KwEntry, K_Count> kKeywords{{
    {"and", K_And}, {"as", K_As}, {"byref", K_ByRef}, {"byval", K_ByVal}, {"call", K_Call},
    {"case", K_Case}, {"catch", K_Catch}, {"const", K_Const}, {"continue", K_Continue}, {"dim", K_Dim},
    {"do", K_Do}, {"downto", K_DownTo}, {"each", K_Each}, {"else", K_Else}, {"elseif", K_ElseIf},
    {"end", K_End}, {"exit", K_Exit}, {"false", K_False}, {"finally", K_Finally}, {"for", K_For},
    {"function", K_Function}, {"global", K_Global}, {"if", K_If}, {"in", K_In}, {"is", K_Is},
    {"loop", K_Loop}, {"mod", K_Mod}, {"new", K_New}, {"next", K_Next}, {"nil", K_Nil}, {"not", K_Not},
    {"optional", K_Optional}, {"or", K_Or}, {"private", K_Private}, {"protected", K_Protected},
    {"public", K_Public}, {"raise", K_Raise}, {"redim", K_Redim}, {"return", K_Return},
    {"select", K_Select}, {"step", K_Step}, {"sub", K_Sub}, {"then", K_Then}, {"to", K_To},
    {"true", K_True}, {"try", K_Try}, {"until", K_Until}, {"var", K_Var}, {"wend", K_Wend},
    {"while", K_While}, {"xor", K_Xor},
}};

bool isIdentStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
bool isIdentChar(unsigned char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }
} // namespace

int findKeyword(std::string_view name)
{
    auto it = std::lower_bound(kKeywords.begin(), kKeywords.end(), name,
                               [](const KwEntry& e, std::string_view n) { return e.name < n; });
    if (it != kKeywords.end() && it->name == name)
        return it->id;
    return -1;
}

Lexer::Lexer(const QByteArray& source) : src(source), lower(source)
{
    char* d = lower.data();
    for (qsizetype i = 0; i < lower.size(); ++i)
        if (d[i] >= 'A' && d[i] <= 'Z')
            d[i] = char(d[i] + 32);
    lineStarts.push_back(0);
}

int Lexer::column(int pos) const
{
    int start = 0;
    for (int s : lineStarts)
        if (s <= pos)
            start = s;
    int col = 1;
    for (int i = start; i < pos && i < src.size(); ++i)
        if ((static_cast<unsigned char>(src[i]) & 0xC0) != 0x80)
            ++col;
    return col;
}

bool Lexer::atEol() const { return p >= src.size() || src[p] == '\n' || src[p] == '\r'; }

void Lexer::newline()
{
    if (p < src.size() && src[p] == '\r') {
        ++p;
        if (p < src.size() && src[p] == '\n')
            ++p;
    } else if (p < src.size() && src[p] == '\n') {
        ++p;
    }
    ++line;
    lineStarts.push_back(p);
}

void Lexer::skipToEol()
{
    while (!atEol())
        ++p;
}

void Lexer::run()
{
    if (src.startsWith("\xEF\xBB\xBF"))
        p = 3;  // a byte-order mark is not part of the script
    struct Cond {
        bool active, taken, parentActive, seenElse;
        int line, pos;
    };
    std::vector<Cond> conds;
    tokens.reserve(size_t(src.size() / 3) + 8);
    while (p < src.size()) {
        while (p < src.size() && isSpace(src[p]))
            ++p;
        const bool active = conds.empty() || conds.back().active;
        if (p < src.size() && src[p] == '#') {
            const int dirPos = p;
            ++p;
            int s = p;
            while (p < src.size() && isIdentChar(static_cast<unsigned char>(src[p])))
                ++p;
            std::string_view word(lower.constData() + s, size_t(p - s));
            if (word == "end") {  // "#End If"
                int q = p;
                while (q < src.size() && isSpace(src[q]))
                    ++q;
                if (q + 2 <= src.size() && lower.mid(q, 2) == "if" &&
                    (q + 2 == src.size() || !isIdentChar(static_cast<unsigned char>(src[q + 2])))) {
                    word = "endif";
                    p = q + 2;
                }
            }
            std::vector<Token> rest;
            if (word == "if" || word == "elseif" || word == "pragma") {
                if (active || word != "pragma")
                    scanLine(rest);
            } else {
                skipToEol();
            }
            if (word == "if") {
                bool v = false;
                if (active) {
                    size_t i = 0;
                    v = evalCondition(rest, i, line, dirPos);
                }
                conds.push_back({active && v, v, active, false, line, dirPos});
            } else if (word == "elseif") {
                if (conds.empty() || conds.back().seenElse)
                    throw LexError{43, line, dirPos, {}, {}};
                Cond& c = conds.back();
                bool v = false;
                if (c.parentActive && !c.taken) {
                    size_t i = 0;
                    v = evalCondition(rest, i, line, dirPos);
                }
                c.active = c.parentActive && !c.taken && v;
                c.taken = c.taken || v;
            } else if (word == "else") {
                if (conds.empty() || conds.back().seenElse)
                    throw LexError{43, line, dirPos, {}, {}};
                Cond& c = conds.back();
                c.active = c.parentActive && !c.taken;
                c.taken = true;
                c.seenElse = true;
            } else if (word == "endif") {
                if (conds.empty())
                    throw LexError{44, line, dirPos, {}, {}};
                conds.pop_back();
            } else if (word == "pragma" && active) {
                // Only error and warning mean anything here; both need a message.
                if (!rest.empty() && rest[0].kind == Tok::Ident) {
                    std::string_view what = text(rest[0]);
                    if (what == "error" || what == "warning") {
                        if (rest.size() < 2 || rest[1].kind != Tok::Str)
                            throw LexError{what == "error" ? 170 : 169, line, dirPos, {}, {}};
                        if (what == "error")
                            throw LexError{150, line, dirPos, QStringLiteral("Message"),
                                           QString::fromUtf8(strings[size_t(rest[1].str)])};
                    }
                }
            }
            // Other directives (#declare left over, #tag ...) are ignored.
            if (!atEol())
                skipToEol();
            if (p < src.size())
                newline();
            continue;
        }
        if (!active) {
            skipToEol();
            if (p < src.size())
                newline();
            continue;
        }
        const size_t before = tokens.size();
        scanLine(tokens);
        if (tokens.size() > before && tokens.back().kind != Tok::Eol) {
            Token t;
            t.kind = Tok::Eol;
            t.line = tokens.back().line;
            t.pos = p;
            tokens.push_back(t);
        }
        if (p < src.size())
            newline();
    }
    if (!conds.empty())
        throw LexError{139, conds.back().line, conds.back().pos, {}, {}};
    Token e;
    e.kind = Tok::Eof;
    e.line = line;
    e.pos = int(src.size());
    tokens.push_back(e);
}

// Scans the tokens of one logical line (continuations included) into out,
// leaving p at the final line end.
void Lexer::scanLine(std::vector<Token>& out)
{
    for (;;) {
        while (p < src.size() && isSpace(src[p]))
            ++p;
        if (atEol())
            return;
        const char c = src[p];
        if (c == '\'' || (c == '/' && p + 1 < src.size() && src[p + 1] == '/')) {
            skipToEol();
            return;
        }
        if (c == '_' && (p + 1 >= src.size() || !isIdentChar(static_cast<unsigned char>(src[p + 1])))) {
            // A continuation when only blanks or a comment follow.
            int q = p + 1;
            while (q < src.size() && isSpace(src[q]))
                ++q;
            bool cont = q >= src.size() || src[q] == '\n' || src[q] == '\r' || src[q] == '\'' ||
                        (src[q] == '/' && q + 1 < src.size() && src[q + 1] == '/');
            if (cont) {
                p = q;
                skipToEol();
                if (p < src.size())
                    newline();
                continue;
            }
        }
        scanToken(out);
        if (!out.empty() && out.back().kind == Tok::Eol)
            return;  // Rem
    }
}

void Lexer::scanToken(std::vector<Token>& out)
{
    Token t;
    t.line = line;
    t.pos = p;
    const unsigned char c = static_cast<unsigned char>(src[p]);
    if (isIdentStart(c)) {
        while (p < src.size() && isIdentChar(static_cast<unsigned char>(src[p])))
            ++p;
        t.len = p - t.pos;
        std::string_view w(lower.constData() + t.pos, size_t(t.len));
        if (w == "rem") {
            skipToEol();
            return;
        }
        int k = findKeyword(w);
        if (k >= 0) {
            t.kind = Tok::Kw;
            t.id = quint16(k);
        } else {
            t.kind = Tok::Ident;
        }
        out.push_back(t);
        return;
    }
    if ((c >= '0' && c <= '9') || (c == '.' && p + 1 < src.size() && src[p + 1] >= '0' && src[p + 1] <= '9')) {
        int s = p;
        while (p < src.size() && src[p] >= '0' && src[p] <= '9')
            ++p;
        bool isDbl = false;
        if (p < src.size() && src[p] == '.' && p + 1 < src.size() && src[p + 1] >= '0' && src[p + 1] <= '9') {
            isDbl = true;
            ++p;
            while (p < src.size() && src[p] >= '0' && src[p] <= '9')
                ++p;
        }
        if (p < src.size() && (src[p] == 'e' || src[p] == 'E')) {
            int q = p + 1;
            if (q < src.size() && (src[q] == '+' || src[q] == '-'))
                ++q;
            if (q < src.size() && src[q] >= '0' && src[q] <= '9') {
                isDbl = true;
                p = q;
                while (p < src.size() && src[p] >= '0' && src[p] <= '9')
                    ++p;
            }
        }
        t.len = p - s;
        const QByteArray num = src.mid(s, t.len);
        if (!isDbl) {
            bool ok = false;
            qulonglong u = num.toULongLong(&ok);
            if (ok && u <= qulonglong(std::numeric_limits<qint64>::max())) {
                t.kind = Tok::Int;
                t.ival = qint64(u);
            } else {
                isDbl = true;
            }
        }
        if (isDbl) {
            t.kind = Tok::Dbl;
            t.dval = num.toDouble();
        }
        if (p < src.size() && isIdentStart(static_cast<unsigned char>(src[p])))
            throw LexError{1, line, p, {}, {}};
        out.push_back(t);
        return;
    }
    if (c == '&' && p + 1 < src.size()) {
        const char b = char(lower[p + 1]);
        int base = b == 'h' ? 16 : b == 'b' ? 2 : b == 'o' ? 8 : 0;
        if (base) {
            p += 2;
            quint64 v = 0;
            int digits = 0;
            while (p < src.size()) {
                const char d = char(lower[p]);
                int dv = (d >= '0' && d <= '9') ? d - '0' : (d >= 'a' && d <= 'f') ? d - 'a' + 10 : 99;
                if (dv >= base)
                    break;
                v = v * quint64(base) + quint64(dv);
                ++digits;
                ++p;
            }
            if (!digits || (p < src.size() && isIdentChar(static_cast<unsigned char>(src[p]))))
                throw LexError{1, line, t.pos, {}, {}};
            t.kind = Tok::Int;
            t.ival = qint64(v);
            t.len = p - t.pos;
            out.push_back(t);
            return;
        }
    }
    if (c == '"') {
        ++p;
        QByteArray val;
        for (;;) {
            if (atEol())
                throw LexError{68, line, t.pos, {}, {}};
            if (src[p] == '"') {
                if (p + 1 < src.size() && src[p + 1] == '"') {
                    val += '"';
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
            val += src[p++];
        }
        t.kind = Tok::Str;
        t.len = p - t.pos;
        t.str = int(strings.size());
        strings.push_back(val);
        out.push_back(t);
        return;
    }
    t.kind = Tok::Op;
    t.len = 1;
    const char n = p + 1 < src.size() ? src[p + 1] : '\0';
    switch (c) {
    case '(': t.id = O_LParen; break;
    case ')': t.id = O_RParen; break;
    case ',': t.id = O_Comma; break;
    case '.': t.id = O_Dot; break;
    case '+': t.id = O_Plus; break;
    case '-': t.id = O_Minus; break;
    case '*': t.id = O_Star; break;
    case '/': t.id = O_Slash; break;
    case '\\': t.id = O_Backslash; break;
    case '^': t.id = O_Caret; break;
    case '=': t.id = O_Eq; break;
    case '<':
        if (n == '>') { t.id = O_Ne; t.len = 2; }
        else if (n == '=') { t.id = O_Le; t.len = 2; }
        else t.id = O_Lt;
        break;
    case '>':
        if (n == '=') { t.id = O_Ge; t.len = 2; }
        else t.id = O_Gt;
        break;
    default:
        throw LexError{1, line, p, {}, {}};
    }
    p += t.len;
    out.push_back(t);
}

// A Boolean constant expression of a #If: True, False, Not, And, Or and the
// target constants.
bool Lexer::evalCondition(const std::vector<Token>& toks, size_t& i, int dirLine, int dirPos)
{
    auto bad = [&]() -> LexError { return LexError{45, dirLine, dirPos, {}, {}}; };
    std::function<bool()> orExpr, andExpr, unary;
    unary = [&]() -> bool {
        if (i >= toks.size())
            throw bad();
        const Token& t = toks[i];
        if (t.kind == Tok::Kw && t.id == K_Not) {
            ++i;
            return !unary();
        }
        if (t.kind == Tok::Kw && (t.id == K_True || t.id == K_False)) {
            ++i;
            return t.id == K_True;
        }
        if (t.kind == Tok::Op && t.id == O_LParen) {
            ++i;
            bool v = orExpr();
            if (i >= toks.size() || toks[i].kind != Tok::Op || toks[i].id != O_RParen)
                throw bad();
            ++i;
            return v;
        }
        if (t.kind == Tok::Ident) {
            const std::string_view n = text(t);
            static constexpr std::string_view trueNames[] = {"targetlinux", "targetdesktop", "targetx86_64",
                                                             "target64bit", "targetxojoscript"};
            static constexpr std::string_view falseNames[] = {
                "targetwindows", "targetmacos", "targetios", "targetweb", "targetconsole", "debugbuild",
                "targetandroid", "targetarm", "target32bit", "targetx86", "targetmobile", "targetmacosclassic"};
            for (auto s : trueNames)
                if (n == s) { ++i; return true; }
            for (auto s : falseNames)
                if (n == s) { ++i; return false; }
        }
        throw bad();
    };
    andExpr = [&]() -> bool {
        bool v = unary();
        while (i < toks.size() && toks[i].kind == Tok::Kw && toks[i].id == K_And) {
            ++i;
            v = unary() && v;
        }
        return v;
    };
    orExpr = [&]() -> bool {
        bool v = andExpr();
        while (i < toks.size() && toks[i].kind == Tok::Kw && (toks[i].id == K_Or || toks[i].id == K_Xor)) {
            const bool isXor = toks[i].id == K_Xor;
            ++i;
            bool r = andExpr();
            v = isXor ? (v != r) : (v || r);
        }
        return v;
    };
    bool v = orExpr();
    if (i < toks.size() && toks[i].kind == Tok::Kw && toks[i].id == K_Then)
        ++i;
    if (i != toks.size())
        throw bad();
    return v;
}

} // namespace platform::script
