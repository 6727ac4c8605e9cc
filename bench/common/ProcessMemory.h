#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

// Memory figures of this process from /proc/self/status, for the benchmarks' counters.

// A "VmRSS:" (resident now) or "VmHWM:" (resident peak) line of /proc/self/status, in MB.
inline double processStatusMB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Resets the resident peak ("VmHWM:") to the current resident size.
inline void resetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
