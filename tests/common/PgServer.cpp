/*
 * Runs a throwaway PostgreSQL server as a child process, inside a temporary folder that holds its
 * data, its socket and a note of the owning process id. The constructor marks the folder, clears
 * what dead test processes left, runs initdb and calls start(), which polls until the server
 * accepts connections. The server and its helper programs are launched through asServerUser(),
 * which picks the account they run under. m_args is filled only once initdb has succeeded, so an
 * empty list tells start() that there is nothing to launch. Failures end up in m_error instead of
 * being thrown.
 */
#include "PgServer.h"

#include "base/Platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <cerrno>
#include <csignal>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

// The limit of a single wait, not of a whole operation: start() may spend it once on the launch
// and again on the polling.
constexpr int kWaitMs = 30000;

// Quotes a value for a libpq connection string, where a backslash and a single quote inside quotes
// each take a backslash before them: it's becomes 'it\'s'.
QString quotedValue(const QString &v)
{
    QString s = v;
    // Backslashes go first; the other way round, the ones put before the quotes would be doubled
    // themselves.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Holds the process id of the test that made the folder; removeLeftovers() in later test processes
// goes by it.
constexpr const char *kOwnerFile = "owner.pid";

// Folders of servers whose test process ended without removing them (killed, or crashed): their
// server has stopped with the process; the folder goes now. A folder whose owning process still
// runs is another test's and stays.
void removeLeftovers()
{
    QDir temp(QDir::tempPath());
    // The pattern has to match the folder name the constructor gives m_dir, or leftovers are not
    // found.
    const QStringList dirs = temp.entryList({QStringLiteral("pgtest-*")},
                                            QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &d : dirs) {
        QFile owner(temp.filePath(d + QLatin1Char('/') + QLatin1String(kOwnerFile)));
        if (!owner.open(QIODevice::ReadOnly))
            continue; // not (yet) marked: leave it
        const qint64 pid = owner.readAll().trimmed().toLongLong();
        owner.close();
        if (Platform::processRunning(pid))
            continue;
        QDir(temp.filePath(d)).removeRecursively();
    }
}

} // namespace

// Takes a folder only when both postgres and initdb are there, since a client-only installation
// can leave a version folder without the server. An empty result makes binariesFound() false.
QString PgServer::binDir()
{
#ifdef Q_OS_WIN
    // The Windows build has no server driver: the server rows skip there.
    return {};
#endif
    // Debian keeps one folder per major version; the newest one wins.
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    // Reverse name order, so that 17 is tried before 16.
    const QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                               QDir::Name | QDir::Reversed);
    for (const QString &v : versions) {
        const QString bin = lib.filePath(v + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/postgres")).isExecutable()
            && QFileInfo(bin + QStringLiteral("/initdb")).isExecutable())
            return bin;
    }
    // Elsewhere the programs are looked up in PATH, and the folder of postgres is taken for all of
    // them, pg_ctl, createdb and pg_isready included.
    const QString postgres = QStandardPaths::findExecutable(QStringLiteral("postgres"));
    if (!postgres.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("initdb")).isEmpty())
        return QFileInfo(postgres).absolutePath();
    return {};
}

PgServer::PgServer(Durability durability)
    : m_dir(QDir::tempPath() + QStringLiteral("/pgtest-XXXXXX"))
    , m_bin(binDir())
{
    // Not an error: m_error stays empty and binariesFound() tells the caller to skip.
    if (m_bin.isEmpty())
        return;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return;
    }
    {
        // The mark is written before the cleanup and in a scope of its own, so that the file is
        // closed, and the id on disk, when removeLeftovers() reads it. This process is running, so
        // its own folder stays.
        QFile owner(m_dir.filePath(QLatin1String(kOwnerFile)));
        if (owner.open(QIODevice::WriteOnly))
            owner.write(QByteArray::number(QCoreApplication::applicationPid()));
    }
    removeLeftovers();
#ifndef Q_OS_WIN
    if (::geteuid() == 0) {
        // The server refuses to run as root: the folder becomes the postgres account's.
        const passwd *pw = ::getpwnam("postgres");
        if (!pw) {
            m_error = QStringLiteral(
                "running as root, and there is no \"postgres\" account to run the server as");
            return;
        }
        // A temporary folder is open to its owner alone, so without this the postgres account
        // could not even enter it. It must come before initdb, which already runs under that
        // account.
        if (::chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            m_error = QStringLiteral("cannot hand %1 to the postgres account").arg(m_dir.path());
            return;
        }
        // From here on asServerUser() switches the account for each program it is given.
        m_asPostgres = true;
    }
#endif
    // A subfolder, because initdb refuses a folder that is not empty and this one already holds
    // the owner file.
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QString out;
    // The user named here becomes the server's superuser, the one createDatabase() and psql()
    // connect as; "trust" lets it in without a password.
    if (!run(m_bin + QStringLiteral("/initdb"),
             {QStringLiteral("-D"),
              data,
              QStringLiteral("-U"),
              QString::fromLatin1(user),
              QStringLiteral("-A"),
              QStringLiteral("trust"),
              QStringLiteral("-E"),
              QStringLiteral("UTF8"),
              QStringLiteral("--locale=C.UTF-8"),
              QStringLiteral("--no-sync")},
             &out)) {
        m_error = QStringLiteral("initdb failed: %1").arg(out);
        return;
    }

    // The socket goes into the temporary folder and the empty listen_addresses turns TCP off. The
    // port then only names the socket file, so servers of several tests can all use 5432 without
    // clashing.
    m_args = {QStringLiteral("-D"),
              data,
              QStringLiteral("-k"),
              m_dir.path(),
              QStringLiteral("-p"),
              QString::number(m_port),
              QStringLiteral("-c"),
              QStringLiteral("listen_addresses="),
              QStringLiteral("-c"),
              durability == Durability::Fast ? QStringLiteral("fsync=off")
                                             : QStringLiteral("fsync=on"),
              QStringLiteral("-c"),
              QStringLiteral("max_connections=40")};
    start();
}

// Launches the server on the existing data folder and returns once pg_isready reports that it
// accepts connections. Calling it on a running server does nothing and returns true.
bool PgServer::start()
{
    if (m_args.isEmpty())
        return false; // never set up (m_error says why)
    if (m_server.state() != QProcess::NotRunning)
        return true;
    // An error from an earlier run would otherwise keep isRunning() false after a good start.
    m_error.clear();
    const QStringList cmd = asServerUser(m_bin + QStringLiteral("/postgres"), m_args);
    m_server.setWorkingDirectory(m_dir.path());
    // The server logs to standard error; merged, both streams reach log() through one readAll().
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(cmd.first(), cmd.mid(1));
    if (!m_server.waitForStarted(kWaitMs)) {
        m_error = QStringLiteral("the server did not start: %1").arg(m_server.errorString());
        return false;
    }
    const QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        if (m_server.state() != QProcess::Running) {
            m_error = QStringLiteral("the server ended: %1")
                          .arg(QString::fromLocal8Bit(m_server.readAll()));
            return false;
        }
        // A started process is not yet a usable server: pg_isready exits with 0 only when
        // connections are accepted, so it is asked again every 50 ms until the deadline.
        if (run(m_bin + QStringLiteral("/pg_isready"),
                {QStringLiteral("-q"),
                 QStringLiteral("-h"),
                 m_dir.path(),
                 QStringLiteral("-p"),
                 QString::number(m_port)}))
            return true;
        QThread::msleep(50);
    }
    m_error
        = QStringLiteral("the server did not accept connections within %1 s").arg(kWaitMs / 1000);
    // The process may still be alive though it never answered; stopping it lets a later start()
    // launch a new one.
    stop();
    return false;
}

bool PgServer::restart()
{
    stop();
    return start();
}

// Stops the server while its folder still exists. m_dir is declared before m_server and so is
// destroyed after it, which removes the folder last.
PgServer::~PgServer()
{
    stop();
}

// Puts the account switch, where one is needed, in front of a command. As root with setpriv the
// result is: setpriv --reuid=postgres --regid=postgres --init-groups --pdeathsig INT -- program
// args. Without setpriv and not as root it is the bare command.
QStringList PgServer::asServerUser(const QString &program, const QStringList &args) const
{
    // The parent-death signal stops the server fast (SIGINT) even when the test is killed.
    QStringList cmd;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (!setpriv.isEmpty()) {
        cmd << setpriv;
        if (m_asPostgres)
            cmd << QStringLiteral("--reuid=postgres") << QStringLiteral("--regid=postgres")
                << QStringLiteral("--init-groups");
        // The "--" ends setpriv's own options, so that those of the program, such as -D, are
        // passed on untouched.
        cmd << QStringLiteral("--pdeathsig") << QStringLiteral("INT") << QStringLiteral("--");
    } else if (m_asPostgres) {
        // runuser only changes the account; the parent-death signal is not set on this path.
        cmd << QStringLiteral("runuser") << QStringLiteral("-u") << QStringLiteral("postgres")
            << QStringLiteral("--");
    }
    cmd << program << args;
    return cmd;
}

// Runs a helper program to its end and returns true only for a normal exit with code 0. `output`
// gets standard output and error together, also on failure, for use in error messages.
bool PgServer::run(const QString &program, const QStringList &args, QString *output)
{
    const QStringList cmd = asServerUser(program, args);
    QProcess p;
    // The server's account can enter this folder, which need not hold for the test's current one.
    p.setWorkingDirectory(m_dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(cmd.first(), cmd.mid(1));
    const bool finished = p.waitForFinished(kWaitMs);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    if (!finished) {
        // A program that hangs is killed and then waited for, so that QProcess is not destroyed
        // with its child still running.
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// m_error counts too, and createDatabase() and psql() also write to it.
bool PgServer::isRunning() const
{
    return m_error.isEmpty() && m_server.state() == QProcess::Running;
}

QString PgServer::socketDir() const
{
    return m_dir.path();
}

// A host that begins with a slash is taken by libpq as a socket folder, giving for example
// host='/tmp/pgtest-Ab12Cd' port=5432 user=shutter_test dbname='calc'. The values go in with one
// arg() call, so a percent sign in a name is not taken for a placeholder.
QString PgServer::connInfo(const QString &database) const
{
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
        .arg(quotedValue(m_dir.path()),
             QString::number(m_port),
             QString::fromLatin1(user),
             quotedValue(database));
}

// Runs one prepared statement as the superuser in the "postgres" database, which initdb creates.
// That keeps the administrator's session out of the test databases that terminateSessions() is
// aimed at.
bool PgServer::psql(const QString &sql, const QVariantList &binds)
{
    static std::atomic<int> counter{0};
    // A fresh name per call, because adding a connection under a name in use would replace the
    // earlier one.
    const QString name = QStringLiteral("pgserver-admin-%1").arg(++counter);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(connInfo(QStringLiteral("postgres")));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.prepare(sql);
            for (const QVariant &b : binds)
                q.addBindValue(b);
            // exec() is not reached after a failed prepare, so lastError() still holds the
            // prepare's message.
            ok = ok && q.exec();
            if (!ok)
                m_error = q.lastError().text();
        } else {
            m_error = db.lastError().text();
        }
        db.close();
    }
    // Only after the block above: Qt wants the handle and the query gone before their connection
    // is removed.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QString PgServer::createDatabase(const QString &database)
{
    QString out;
    // The "--" lets a database name begin with a dash.
    if (!run(m_bin + QStringLiteral("/createdb"),
             {QStringLiteral("-h"),
              m_dir.path(),
              QStringLiteral("-p"),
              QString::number(m_port),
              QStringLiteral("-U"),
              QString::fromLatin1(user),
              QStringLiteral("--"),
              database},
             &out)) {
        m_error = QStringLiteral("createdb failed: %1").arg(out);
        return {};
    }
    return connInfo(database);
}

// True when the statement ran, even if no session was connected.
bool PgServer::terminateSessions(const QString &database)
{
    return psql(QStringLiteral(
                    "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ?"),
                {database});
}

// Asks for a fast shutdown through pg_ctl, which ends open sessions. A plain SIGTERM would make
// the server wait for its clients to leave, and a test may still hold connections.
void PgServer::stop()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    run(m_bin + QStringLiteral("/pg_ctl"),
        {QStringLiteral("stop"),
         QStringLiteral("-D"),
         m_dir.filePath(QStringLiteral("data")),
         QStringLiteral("-m"),
         QStringLiteral("fast"),
         QStringLiteral("-w")});
    // Decides by the server process itself, whatever pg_ctl returned; a server that outlasts the
    // wait is killed.
    if (!m_server.waitForFinished(kWaitMs)) {
        m_server.kill();
        m_server.waitForFinished();
    }
}

QString PgServer::log()
{
    // Without a running event loop QProcess reads its pipe only inside a wait call; a timeout of 0
    // fetches what is there without blocking.
    m_server.waitForReadyRead(0);
    // readAll() empties the buffer, so the text is collected in m_log and each call returns the
    // whole log so far.
    m_log += QString::fromLocal8Bit(m_server.readAll());
    return m_log;
}
