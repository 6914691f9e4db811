#pragma once
#include <QString>
#include <QStringList>
#include <QVector>
#include <exception>

namespace platform {

// The program's exception hierarchy. Every exception carries a message, an error
// number, the name of its type and the call stack captured where it was made.
class RuntimeException : public std::exception {
public:
    explicit RuntimeException(const QString& message = QString(), qint64 errorNumber = 0);
    ~RuntimeException() override = default;

    const char* what() const noexcept override;
    QString Message() const { return m_message; }
    void setMessage(const QString& message);
    qint64 ErrorNumber() const { return m_errorNumber; }
    void setErrorNumber(qint64 n) { m_errorNumber = n; }
    // The class name as the program shows it, for instance "NilObjectException".
    virtual QString TypeName() const { return QStringLiteral("RuntimeException"); }
    // Innermost frame first.
    QStringList Stack() const { return m_stack; }
    // The return address of each frame of Stack(), in the same order; empty
    // once the stack was replaced with setStack.
    QVector<quintptr> StackAddresses() const { return m_addresses; }
    void setStack(const QStringList& stack)
    {
        m_stack = stack;
        m_addresses.clear();
    }

private:
    QString m_message;
    qint64 m_errorNumber = 0;
    QStringList m_stack;
    QVector<quintptr> m_addresses;
    QByteArray m_what;
};

#define KS_DECLARE_EXCEPTION(Name, Base)                                          \
    class Name : public Base {                                                    \
    public:                                                                       \
        explicit Name(const QString& message = QString(), qint64 errorNumber = 0) \
            : Base(message, errorNumber) {}                                       \
        QString TypeName() const override { return QStringLiteral(#Name); }       \
    };

KS_DECLARE_EXCEPTION(NilObjectException, RuntimeException)
KS_DECLARE_EXCEPTION(OutOfBoundsException, RuntimeException)
KS_DECLARE_EXCEPTION(TypeMismatchException, RuntimeException)
KS_DECLARE_EXCEPTION(UnsupportedOperationException, RuntimeException)
KS_DECLARE_EXCEPTION(UnsupportedFormatException, RuntimeException)
KS_DECLARE_EXCEPTION(KeyNotFoundException, RuntimeException)
KS_DECLARE_EXCEPTION(IOException, RuntimeException)
KS_DECLARE_EXCEPTION(InvalidArgumentException, RuntimeException)
KS_DECLARE_EXCEPTION(OutOfMemoryException, RuntimeException)

// A failed database operation: code, message and the SQL text.
class DatabaseException : public RuntimeException {
public:
    DatabaseException(const QString& message = QString(), qint64 code = 0, const QString& sql = QString())
        : RuntimeException(message, code), m_sql(sql) {}
    QString TypeName() const override { return QStringLiteral("DatabaseException"); }
    qint64 Code() const { return ErrorNumber(); }
    QString SQL() const { return m_sql; }
private:
    QString m_sql;
};

// The current call stack, innermost frame first, without this function itself.
QStringList captureStack(int skipFrames = 0);
// The same, with each frame's return address in *addresses (same order).
QStringList captureStack(int skipFrames, QVector<quintptr>* addresses);

} // namespace platform
