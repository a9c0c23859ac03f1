/*
 * Sets up a private PostgreSQL server in a temporary directory, runs SQL on it through psql and
 * takes it down again. start() finds the tools, creates the directory, runs initdb, extends the
 * configuration and starts the server, in that order, since each step needs the one before. All
 * server programs go through runTool(), which switches to the postgres user when the test runs as
 * root. dir_ and running_ carry the state: the socket path comes from dir_, and stop() asks
 * running_ whether there is a server to end.
 */
#include "topobase/testing/pg_cluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace marovelion::testing {

namespace {

QString postgresBinDir() {
    // Debian keeps the server tools out of PATH, one directory per major version.
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compares as numbers so that the newest version comes first; as text, "9" would rank above
    // "16". A name that is no number counts as 0 and goes last.
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    // A version directory can exist without the server programs, so the first one with an
    // executable initdb wins.
    for (const QString& v : found)
        if (QFileInfo(versions.filePath(v + QStringLiteral("/bin/initdb"))).isExecutable())
            return versions.filePath(v + QStringLiteral("/bin"));
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    // Follows a symbolic link to the real directory, because runTool() expects pg_ctl and psql
    // beside initdb.
    return initdb.isEmpty() ? QString() : QFileInfo(initdb).canonicalPath();
}

bool postgisInstalled() {
    QDir share(QStringLiteral("/usr/share/postgresql"));
    for (const QString& v : share.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(share.filePath(v + QStringLiteral("/extension/postgis.control")))) return true;
    return false;
}

bool runningAsRoot() { return ::geteuid() == 0; }

}  // namespace

bool toolsRequired() {
    // Any non-empty value of CI counts, even "false", whereas the other variable must be exactly
    // "1".
    return qEnvironmentVariable("KORVALIN_REQUIRE_SPATIAL") == QLatin1String("1") ||
           !qEnvironmentVariable("CI").isEmpty();
}

QString gdalTool(const QString& name) { return QStandardPaths::findExecutable(name); }

PostgresCluster::PostgresCluster() = default;
PostgresCluster::~PostgresCluster() { stop(); }

QString PostgresCluster::missingTool() {
    if (postgresBinDir().isEmpty()) return QStringLiteral("the PostgreSQL server (Debian package postgresql)");
    if (!postgisInstalled()) return QStringLiteral("PostGIS (Debian package postgis)");
    // The account matters only for root, since only then do runTool() and the chown in start() use
    // it.
    if (runningAsRoot() && !::getpwnam("postgres"))
        return QStringLiteral("the user postgres, as which root runs the server");
    return {};
}

// Empty before start() and after stop(), when there is no directory.
QString PostgresCluster::socketDir() const { return dir_ ? dir_->path() + QStringLiteral("/run") : QString(); }

// Runs one program from binDir_ to its end and answers whether it exited normally with code 0.
// binDir_ must be set, which start() does first. On a timeout or a failed launch, output is left
// untouched.
bool PostgresCluster::runTool(const QString& tool, const QStringList& args, QString* output) const {
    QProcess p;
    QString program = binDir_ + QLatin1Char('/') + tool;
    QStringList arguments = args;
    if (runningAsRoot()) {
        arguments.prepend(program);
        // As root the command becomes "runuser -u postgres -- <binDir_>/initdb -D ...". The "--"
        // ends runuser's own options, so that "-D" and the like reach the tool.
        arguments = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + arguments;
        program = QStringLiteral("runuser");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // psql takes the password from here and does not prompt, which would block a test with no
    // terminal.
    env.insert(QStringLiteral("PGPASSWORD"), password());
    // Fixes the message language and the locale initdb picks up, whatever the machine is set to;
    // it also fits the UTF8 encoding asked for in start().
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    // The postgres user may have no access to the directory the test was started in.
    p.setWorkingDirectory(dir_ ? dir_->path() : QDir::tempPath());
    // Error messages land in the same text as normal output, which is how initdb's reason gets
    // into error_.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waits for the killed process to end before the QProcess object is destroyed.
        p.waitForFinished();
        return false;
    }
    const QString out = QString::fromUtf8(p.readAll());
    if (output) *output = out;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PostgresCluster::start() {
    binDir_ = postgresBinDir();
    if (const QString missing = missingTool(); !missing.isEmpty()) {
        error_ = QStringLiteral("missing: ") + missing;
        return false;
    }
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/kvtbpg-XXXXXX"));
    if (!dir_->isValid()) {
        error_ = QStringLiteral("no scratch directory below /tmp");
        return false;
    }
    QDir().mkpath(socketDir());
    // initdb reads the superuser's password from the first line of this file.
    const QString pwfile = dir_->path() + QStringLiteral("/pw");
    {
        QFile f(pwfile);
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write(password().toUtf8() + "\n");
    }
    // QTemporaryDir opens its directory to the owner only, so the postgres user could neither
    // enter it nor create the cluster without this. getpwnam() was already checked in
    // missingTool(). Root can still write there afterwards, as the append to postgresql.conf
    // needs.
    if (runningAsRoot()) {
        const passwd* pw = ::getpwnam("postgres");
        for (const QString& path : {dir_->path(), socketDir(), pwfile})
            if (::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0) {
                error_ = QStringLiteral("chown failed for ") + path;
                return false;
            }
    }
    const QString data = dir_->path() + QStringLiteral("/data");
    QString out;
    if (!runTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), user(), QStringLiteral("--pwfile"), pwfile,
                  QStringLiteral("--auth-local=scram-sha-256"), QStringLiteral("--auth-host=scram-sha-256"),
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
                 &out)) {
        error_ = QStringLiteral("initdb failed: ") + out;
        return false;
    }
    // PostgreSQL takes the last entry of a setting that occurs twice, so appending overrides what
    // initdb wrote. The empty listen_addresses turns TCP off. The three "off" settings give up
    // crash protection for speed, which costs nothing for data that is thrown away.
    QFile conf(data + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::Append)) {
        error_ = QStringLiteral("postgresql.conf not writable");
        return false;
    }
    conf.write(QStringLiteral(
                   "\nlisten_addresses = ''\nunix_socket_directories = '%1'\nfsync = off\nsynchronous_commit = off\n"
                   "full_page_writes = off\n")
                   .arg(socketDir())
                   .toUtf8());
    conf.close();
    // "-w" returns only when the server accepts connections or 60 seconds have passed, well inside
    // the 120 seconds of runTool().
    if (!runTool(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), data, QStringLiteral("-l"), dir_->path() + QStringLiteral("/server.log"),
                  QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
                 &out)) {
        QFile log(dir_->path() + QStringLiteral("/server.log"));
        log.open(QIODevice::ReadOnly);
        error_ = QStringLiteral("pg_ctl start failed: ") + out + QString::fromUtf8(log.readAll());
        return false;
    }
    // Set only after a successful start, so that stop() after a failed one just removes the
    // directory.
    running_ = true;
    return true;
}

// The server must end before dir_ is reset, as its data and socket lie in there. "immediate" skips
// the closing checkpoint, since the data is deleted next. A second call finds nothing left to do.
void PostgresCluster::stop() {
    if (running_) {
        (void)runTool(QStringLiteral("pg_ctl"),
                      {QStringLiteral("-D"), dir_->path() + QStringLiteral("/data"), QStringLiteral("-m"),
                       QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
        running_ = false;
    }
    dir_.reset();
}

// "-X" keeps a developer's psqlrc from changing the output. A failing statement makes psql exit
// with an error, which shows in ok; the returned text then holds the error message.
QString PostgresCluster::psql(const QString& database, const QString& sql, bool* ok) const {
    QString out;
    const bool done =
        runTool(QStringLiteral("psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                 QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socketDir(),
                 QStringLiteral("-U"), user(), QStringLiteral("-d"), database, QStringLiteral("-c"), sql},
                &out);
    if (ok) *ok = done;
    return out.trimmed();
}

bool PostgresCluster::createDatabase(const QString& name) {
    bool ok = false;
    // CREATE DATABASE needs a connection to an existing database, here "postgres". A quote in the
    // name is doubled: a"b is sent as "a""b".
    psql(QStringLiteral("postgres"),
         QStringLiteral("CREATE DATABASE \"%1\"").arg(QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))),
         &ok);
    return ok;
}

QString PostgresCluster::service(const QString& database) const {
    // The socket directory stands in the query part of the URI, so its slashes are encoded:
    // "/tmp/x/run" becomes "%2Ftmp%2Fx%2Frun". Both values go in with one arg() call, so "%2F" is
    // not taken for a placeholder.
    return QStringLiteral("postgresql:///%1?host=%2")
        .arg(database, QString::fromLatin1(QUrl::toPercentEncoding(socketDir())));
}

}  // namespace marovelion::testing
