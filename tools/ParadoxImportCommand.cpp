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

// Turns the words of the command line into ParadoxImportOptions, runs importParadoxFolder with
// them and maps the way it ended to an exit code. The signal handler and the running import meet
// in two globals: onSignal stores the number in g_signal and writes a byte to g_wakePipe, and a
// wait on that pipe wakes and calls checkInterrupted, which throws Interrupted. The exception
// travels up to runParadoxImport, so cleanup happens in destructors on the way and not in the
// handler. The pipe has to exist before the handlers are installed and must outlive them.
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
    // The number is stored before the byte is written, so whoever the byte wakes finds g_signal
    // set. Only async-signal-safe calls such as write() may be made here.
    g_signal = sig;
    if (g_wakePipe[1] >= 0) {
        const char c = 1;
        const ssize_t ignored = ::write(g_wakePipe[1], &c, 1);
        (void) ignored;
    }
}

void printUsage(QTextStream &out)
{
    out << QStringLiteral(
        "Использование: dbtool import [--force] [--codepage N] <папка Paradox> <новая папка BD>\n"
        "  Читает шесть таблиц Paradox (Profil.DB, Mexanixm.db, Lock.db, Atribute.db, Davirid.DB,\n"
        "  Zakaz.DB с их файлами .MB) и записывает их новой папкой BD.\n"
        "  --force        заменить существующую папку BD (только после удачного переноса)\n"
        "  --codepage N   читать тексты в кодовой странице N (например 1251, 866) вместо\n"
        "                 указанной в заголовке каждой таблицы\n");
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
            // Both "--codepage 866" and "--codepage=866" give "866"; the first form also consumes
            // the next word by moving i. When no word follows, the value is empty, toInt fails and
            // the command ends with 2.
            const QString value = a.contains(QLatin1Char('='))
                                      ? a.section(QLatin1Char('='), 1)
                                      : (i + 1 < args.size() ? args[++i] : QString());
            bool ok = false;
            options.codePage = value.toInt(&ok);
            if (!ok || options.codePage <= 0) {
                err << QStringLiteral("dbtool import: «%1» — не номер кодовой страницы\n").arg(value);
                printUsage(err);
                return 2;
            }
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            printUsage(out);
            return 0;
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            err << QStringLiteral("dbtool import: неизвестный параметр «%1»\n").arg(a);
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

    options.notice = [&err](const QString &text) {
        err << QStringLiteral("dbtool import: примечание: ") << text << "\n";
        err.flush();
    };

    g_signal = 0;
    // Non-blocking, so that a full pipe cannot hang the handler. If no pipe can be made, the -1
    // entries make onSignal skip the write and Reader::next poll the reader alone; a signal still
    // breaks that poll with EINTR.
    if (::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_wakePipe[0] = g_wakePipe[1] = -1;
    struct sigaction action, previousInt, previousTerm;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
    int code = 0;
    // Interrupted derives from AppError, so its handler has to stand first; after the AppError
    // one, an interruption would end with code 1.
    try {
        importParadoxFolder(options, [&out](const ParadoxTableResult &r) {
            out << QStringLiteral("%1: прочитано строк: %2, сохранено: %3\n")
                       .arg(r.table)
                       .arg(r.read)
                       .arg(r.stored);
            if (!r.ignoredFields.isEmpty())
                out << QStringLiteral("  (не перенесены поля: %1)\n")
                           .arg(r.ignoredFields.join(QStringLiteral(", ")));
            out.flush();
        });
        out << QStringLiteral("Новая папка BD готова: %1\n")
                   .arg(QDir::toNativeSeparators(cleanAbsolute(options.destination)));
    } catch (const Interrupted &e) {
        out.flush();
        err << "dbtool import: " << e.text() << "\n";
        // SIGINT (2) gives 130 and SIGTERM (15) gives 143, the usual shell convention.
        code = 128 + e.signal;
    } catch (const AppError &e) {
        out.flush();
        err << "dbtool import: " << e.text() << "\n";
        err << QStringLiteral("Ничего не записано.\n");
        code = 1;
    } catch (const std::exception &e) {
        out.flush();
        err << "dbtool import: " << e.what() << QStringLiteral("\nНичего не записано.\n");
        code = 1;
    }
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    // Closed only after the former handlers are back, so that onSignal cannot write to a closed
    // descriptor.
    for (int &fd : g_wakePipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    return code;
}
