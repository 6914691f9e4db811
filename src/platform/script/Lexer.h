#pragma once
#include <QByteArray>
#include <QString>
#include <string_view>
#include <vector>

namespace platform::script {

enum class Tok : quint8 { Eof, Eol, Ident, Int, Dbl, Str, Op, Kw };

enum Kw : quint16 {
    K_And, K_As, K_ByRef, K_ByVal, K_Call, K_Case, K_Catch, K_Const, K_Continue, K_Dim, K_Do, K_DownTo,
    K_Each, K_Else, K_ElseIf, K_End, K_Exit, K_False, K_Finally, K_For, K_Function, K_Global, K_If, K_In,
    K_Is, K_Loop, K_Mod, K_New, K_Next, K_Nil, K_Not, K_Optional, K_Or, K_Private, K_Protected, K_Public,
    K_Raise, K_Redim, K_Return, K_Select, K_Step, K_Sub, K_Then, K_To, K_True, K_Try, K_Until, K_Var,
    K_Wend, K_While, K_Xor, K_Count
};

enum Op : quint16 {
    O_LParen, O_RParen, O_Comma, O_Dot, O_Plus, O_Minus, O_Star, O_Slash, O_Backslash, O_Caret,
    O_Eq, O_Ne, O_Lt, O_Gt, O_Le, O_Ge
};

struct Token {
    Tok kind = Tok::Eof;
    quint16 id = 0;   // keyword or operator
    int line = 0;     // 1-based
    int pos = 0;      // byte offset in the source
    int len = 0;
    qint64 ival = 0;
    double dval = 0;
    int str = -1;     // index of a string literal's value
};

struct LexError {
    int code;
    int line;
    int pos;
    QString key;    // an info-dictionary key, if any
    QString value;
};

// Splits UTF-8 source into tokens, handling comments, line continuations,
// CR/LF/CR LF line ends and the compile-time directives (#If on constants,
// #pragma). Throws LexError at the first error.
class Lexer {
public:
    explicit Lexer(const QByteArray& source);
    void run();

    const QByteArray& src;
    QByteArray lower;               // ASCII lower-case copy, for names
    std::vector<Token> tokens;
    std::vector<QByteArray> strings;

    std::string_view text(const Token& t) const { return {lower.constData() + t.pos, size_t(t.len)}; }
    QString original(const Token& t) const { return QString::fromUtf8(src.constData() + t.pos, t.len); }
    // 1-based column of a byte offset, counted in characters.
    int column(int pos) const;

private:
    int p = 0;
    int line = 1;
    std::vector<int> lineStarts;
    bool atEol() const;
    void newline();
    void skipToEol();
    void scanLine(std::vector<Token>& out);
    void scanToken(std::vector<Token>& out);
    void directive();
    bool evalCondition(const std::vector<Token>& toks, size_t& i, int dirLine, int dirPos);
};

int findKeyword(std::string_view lowerName);

} // namespace platform::script
