#pragma once

#include <QString>

#include <exception>

// The one error type of the program. It carries the exact text that the user sees;
// the application's default handler shows it (adding a final "." when missing).
class AppError : public std::exception
{
public:
    explicit AppError(QString text)
        : m_text(std::move(text))
        , m_utf8(m_text.toUtf8())
    {}
    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};
