// The database tool's "import" command: its arguments, its output, and Ctrl-C / SIGTERM, which
// end a running import at once.

#include "ParadoxImportInternal.h"

#include <QDir>
#include <QTextStream>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ParadoxImportInternal {

volatile std::sig_atomic_t g_signal = 0;
int g_wakePipe[2] = {-1, -1};

void checkInterrupted()
{
    if (g_signal)
        throw Interrupted(g_signal);
}

} // namespace ParadoxImportInternal

using namespace ParadoxImportInternal;

namespace {

void onSignal(int sig)
{
    g_signal = sig;
    if (g_wakePipe[1] >= 0) {
        const char c = 1;
        const ssize_t ignored = ::write(g_wakePipe[1], &c, 1);
        (void)ignored;
    }
}

void printUsage(QTextStream &out)
{
    out << "usage: dbtool import [--force] [--codepage N] <Paradox folder> <new BD folder>\n"
           "  Reads the six Paradox tables (Profil.DB, Mexanixm.db, Lock.db, Atribute.db, Davirid.DB,\n"
           "  Zakaz.DB, with their .MB memo files) and writes them as a new BD folder.\n"
           "  --force        replace an existing BD folder (only after the import succeeded)\n"
           "  --codepage N   decode texts from code page N (e.g. 1251, 866) instead of the one\n"
           "                 each table's header states\n";
}

} // namespace

int runParadoxImport(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    ParadoxImportOptions options;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--force")) {
            options.force = true;
        } else if (a == QLatin1String("--codepage") || a.startsWith(QLatin1String("--codepage="))) {
            const QString value = a.contains(QLatin1Char('=')) ? a.section(QLatin1Char('='), 1)
                                                               : (i + 1 < args.size() ? args[++i] : QString());
            bool ok = false;
            options.codePage = value.toInt(&ok);
            if (!ok || options.codePage <= 0) {
                err << "dbtool import: '" << value << "' is not a code page number\n";
                printUsage(err);
                return 2;
            }
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            printUsage(out);
            return 0;
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            err << "dbtool import: unknown option " << a << "\n";
            printUsage(err);
            return 2;
        } else {
            positional.append(a);
        }
    }
    if (positional.size() != 2) {
        printUsage(err);
        return 2;
    }
    options.source = positional[0];
    options.destination = positional[1];

    options.notice = [&err](const QString &text) { err << "dbtool import: note: " << text << "\n"; err.flush(); };

    g_signal = 0;
    if (::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_wakePipe[0] = g_wakePipe[1] = -1;
    struct sigaction action, previousInt, previousTerm;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
    int code = 0;
    try {
        importParadoxFolder(options, [&out](const ParadoxTableResult &r) {
            out << r.table << ": read " << r.read << " rows, stored " << r.stored << " rows\n";
            if (!r.ignoredFields.isEmpty())
                out << "  (fields not carried over: " << r.ignoredFields.join(QStringLiteral(", ")) << ")\n";
            out.flush();
        });
        out << "The new BD folder is ready: " << QDir::toNativeSeparators(cleanAbsolute(options.destination)) << "\n";
    } catch (const Interrupted &e) {
        out.flush();
        err << "dbtool import: " << e.text() << "\n";
        code = 128 + e.signal;
    } catch (const AppError &e) {
        out.flush();
        err << "dbtool import: " << e.text() << "\n";
        err << "Nothing was written.\n";
        code = 1;
    } catch (const std::exception &e) {
        out.flush();
        err << "dbtool import: " << e.what() << "\nNothing was written.\n";
        code = 1;
    }
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    for (int &fd : g_wakePipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    return code;
}
