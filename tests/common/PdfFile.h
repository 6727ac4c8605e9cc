#pragma once

// Reading a printed PDF file back with poppler's tools: its page count, its text (non-breaking
// spaces as plain ones), its title.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline int pdfPageCount(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    if (!p.waitForFinished(10000))
        return -1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto m = re.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// `inDrawingOrder`: the texts in the order they were drawn (pdftotext -raw), each element's
// lines together, rather than laid out by where they stand on the page.
inline QString pdfText(const QString &file, int page = 0, bool inDrawingOrder = false)
{
    QStringList args;
    if (inDrawingOrder)
        args << QStringLiteral("-raw");
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << file << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0x00A0), QLatin1Char(' '));
}

inline QString pdfTitle(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(10000);
    static const QRegularExpression re(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption);
    return re.match(QString::fromUtf8(p.readAllStandardOutput())).captured(1).trimmed();
}
