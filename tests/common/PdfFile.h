#pragma once

// Reading a printed PDF file back with poppler's tools: its page count, its text (non-breaking
// spaces as plain ones), its title, its words with their boxes.
//
// The file is handed to the tool on its standard input. The Windows tests run under Wine,
// which has no poppler of its own: there the tool is the build machine's own pdfinfo or
// pdftotext, started through Wine's way of running a Linux program (the fixture fails where
// neither is there).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

// The Linux name of a Windows path under Wine; empty where there is none (not under Wine).
inline QByteArray wineUnixPath(const QString &path)
{
    using ToUnix = char *(__cdecl *) (const wchar_t *);
    static const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return {};
    const std::wstring native
        = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    char *name = toUnix(native.c_str());
    if (!name)
        return {};
    const QByteArray result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Runs a Linux program under Wine and waits for it: `program` with `args`, its standard input
// and output the Linux files `in` and `out` (given to the shell as arguments, never as code).
// Its exit status, or -1 when it could not be started.
inline int runLinuxProgram(const QString &program,
                           const QStringList &args,
                           const QByteArray &in,
                           const QByteArray &out)
{
    using Spawn = long(__cdecl *)(char *const *, int);
    static const auto spawn = reinterpret_cast<Spawn>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
    if (!spawn)
        return -1;
    QList<QByteArray> words{"/bin/sh",
                            "-c",
                            "in=$1 out=$2; shift 2; exec \"$@\" <\"$in\" >\"$out\"",
                            "sh",
                            in,
                            out,
                            program.toUtf8()};
    for (const QString &a : args)
        words << a.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return int(spawn(argv.data(), 1));
}
#endif

// What poppler's `program` prints for `file` (`args` name its input as the tool reads standard
// input: "-" or "fd://0"); empty when the file or the tool cannot be read.
inline QByteArray popplerOutput(const QString &program, const QStringList &args, const QString &file)
{
#ifdef Q_OS_WIN
    QTemporaryFile out;
    if (!out.open())
        return {};
    const QByteArray in = wineUnixPath(file), outPath = wineUnixPath(out.fileName());
    if (in.isEmpty() || outPath.isEmpty() || runLinuxProgram(program, args, in, outPath) != 0)
        return {};
    return out.readAll();
#else
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return {};
    p.write(in.readAll());
    p.closeWriteChannel();
    if (!p.waitForFinished(20000))
        return {};
    return p.readAllStandardOutput();
#endif
}

inline int pdfPageCount(const QString &file)
{
    const QString out = QString::fromUtf8(
        popplerOutput(QStringLiteral("pdfinfo"), {QStringLiteral("fd://0")}, file));
    static const QRegularExpression re(QStringLiteral("^Pages:\\s+(\\d+)"),
                                       QRegularExpression::MultilineOption);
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
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << QStringLiteral("-") << QStringLiteral("-");
    return QString::fromUtf8(popplerOutput(QStringLiteral("pdftotext"), args, file))
        .replace(QChar(0x00A0), QLatin1Char(' '));
}

// The words with their boxes, as pdftotext -bbox writes them (an HTML page per PDF page).
inline QString pdfWordBoxes(const QString &file)
{
    return QString::fromUtf8(
        popplerOutput(QStringLiteral("pdftotext"),
                      {QStringLiteral("-bbox"), QStringLiteral("-"), QStringLiteral("-")},
                      file));
}

inline QString pdfTitle(const QString &file)
{
    static const QRegularExpression re(QStringLiteral("^Title:\\s+(.*)$"),
                                       QRegularExpression::MultilineOption);
    return re
        .match(QString::fromUtf8(
            popplerOutput(QStringLiteral("pdfinfo"), {QStringLiteral("fd://0")}, file)))
        .captured(1)
        .trimmed();
}
