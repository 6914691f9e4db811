#pragma once
#include "platform/script/XojoScript.h"

#include <QStringList>
#include <vector>

// An engine that records what its events receive.
class RecordingScript : public platform::XojoScript {
public:
    struct CompileErr {
        int line = 0;
        int column = 0;
        qint64 code = 0;
        platform::Dictionary info;
    };
    QStringList printed;
    std::vector<CompileErr> compileErrors;
    bool hadRuntimeError = false;
    QString errorType, errorMessage, errorReason;
    QStringList errorStack;
    QStringList answers;   // for Input, in order
    QStringList prompts;

    // Runs source and gives the printed lines joined with "|", then
    // "!" + the exception class when the run ended with a runtime error.
    QString runText(const QString& source)
    {
        printed.clear();
        compileErrors.clear();
        hadRuntimeError = false;
        setSource(source);
        Run();
        QString out = printed.join(QLatin1Char('|'));
        if (hadRuntimeError)
            out += QStringLiteral("!") + errorType;
        return out;
    }

protected:
    bool CompilerError(const platform::XojoScriptLocation& loc, qint64 code, const platform::Dictionary& info) override
    {
        compileErrors.push_back({loc.Line, loc.Column, code, info});
        return false;
    }
    QString Input(const QString& prompt) override
    {
        prompts << prompt;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    void Print(const QString& s) override { printed << s; }
    void RuntimeError(const platform::ScriptException& e) override
    {
        hadRuntimeError = true;
        errorType = e.TypeName();
        errorMessage = e.Message();
        errorReason = e.Reason();
        errorStack = e.Stack();
    }
};
