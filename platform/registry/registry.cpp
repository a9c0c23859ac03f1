#include "platform/registry/registry.h"

#include "platform/base/system_detail.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform::registry {

namespace {

constexpr int kRootCount = 6;

struct FileIdentity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    long long ctimeNs = 0;

    static FileIdentity of(const struct stat& st) {
        FileIdentity id;
        id.exists = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        id.size = st.st_size;
        id.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        id.ctimeNs = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
        return id;
    }
    bool operator==(const FileIdentity&) const = default;
};

// What this process knows of one hive file. The file it parsed stays open, so that its
// inode number cannot be given to a newer file while we compare identities.
struct HiveState {
    QString path;
    bool loaded = false;
    FileIdentity identity;
    int keptFd = -1;
    std::shared_ptr<Hive> hive;  // null when the file is damaged or unreadable
    QString error;
    QByteArray bytes;  // the text parsed last
    long long loadedAtNs = 0;

    void keep(int fd) {
        if (keptFd >= 0) ::close(keptFd);
        keptFd = fd;
    }
    void invalidate() {
        loaded = false;
        keep(-1);
        hive.reset();
        error.clear();
        bytes.clear();
    }
};

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

std::array<HiveState, kRootCount>& states() {
    static std::array<HiveState, kRootCount> s;
    return s;
}

long long nowNs() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

QString errnoText(int err) { return platform::errnoDetail(err); }

bool readAll(int fd, QByteArray* out) {
    out->clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out->append(buf, n);
    }
}

bool writeAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Reads the hive file again when it changed since the last read (or always, when forced).
void refresh(Root root, bool force) {
    HiveState& st = states()[int(root)];
    const QString path = hiveFilePath(root);
    const QByteArray nativePath = QFile::encodeName(path);
    if (st.path != path) {
        st.invalidate();
        st.path = path;
    }
    if (!force && st.loaded) {
        struct stat now {};
        FileIdentity current;
        if (::stat(nativePath.constData(), &now) == 0) current = FileIdentity::of(now);
        // File times are coarse: a file changed in place within the same tick as our
        // read keeps its identity, so a file that changed shortly before (or after) our
        // read is compared by content.
        if (current == st.identity && current.mtimeNs + 2000000000LL < st.loadedAtNs) return;
        if (current == st.identity) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly) && f.readAll() == st.bytes) {
                st.loadedAtNs = nowNs();
                return;
            }
        }
    }
    st.invalidate();
    st.loaded = true;
    int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            st.identity = FileIdentity();
            st.hive = std::make_shared<Hive>(rootName(root));
        } else {
            const QString detail = errnoText(errno);
            st.error =
                QStringLiteral("Die Registrierungsdatei \u201E%1\u201C kann nicht gelesen werden").arg(path) + detail;
        }
        return;
    }
    struct stat fst {};
    QByteArray bytes;
    if (::fstat(fd, &fst) != 0 || !readAll(fd, &bytes)) {
        const QString detail = errnoText(errno);
        st.error =
            QStringLiteral("Die Registrierungsdatei \u201E%1\u201C kann nicht gelesen werden").arg(path) + detail;
        ::close(fd);
        return;
    }
    st.identity = FileIdentity::of(fst);
    st.keep(fd);
    st.loadedAtNs = nowNs();
    st.bytes = bytes;
    auto parsed = Hive::parse(rootName(root), bytes, path);
    if (parsed.ok())
        st.hive = parsed.value();
    else
        st.error = parsed.message() + QStringLiteral(" Die Datei wird nicht überschrieben.");
}

// Runs a read of the current hive. Caller holds the mutex.
long withHive(Root root, const std::function<long(Hive&)>& read) {
    if (root == Root::DynData) return kInvalidHandle;
    refresh(root, false);
    HiveState& st = states()[int(root)];
    if (!st.hive) return kBadDb;
    return read(*st.hive);
}

class LockFile {
public:
    explicit LockFile(const QByteArray& path) {
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        int rc;
        do {
            rc = ::fcntl(fd_, F_OFD_SETLKW, &fl);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LockFile() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Runs a change as read-modify-write under the hive's lock. `change` answers a result code
// and sets *changed when the hive must be written. Caller holds the mutex.
long withChange(Root root, const std::function<long(Hive&, bool*)>& change) {
    if (root == Root::DynData) return kInvalidHandle;
    const QString path = hiveFilePath(root);
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) return kCantWrite;
    LockFile lock(QFile::encodeName(path + QStringLiteral(".lock")));
    if (!lock.locked()) return kCantWrite;
    refresh(root, true);
    HiveState& st = states()[int(root)];
    if (!st.hive) return kBadDb;
    bool changed = false;
    const long rc = change(*st.hive, &changed);
    if (rc != kSuccess || !changed) return rc;

    const QByteArray bytes = st.hive->serialize();
    QByteArray tmpl = QFile::encodeName(dir + u'/' + u'.' + rootName(root) + QStringLiteral(".XXXXXX"));
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        st.invalidate();
        return kCantWrite;
    }
    // Keep the permissions of the file we replace. A new hive is private to the user, except
    // the machine's, which every user reads and only its owner changes.
    struct stat old {};
    const QByteArray nativePath = QFile::encodeName(path);
    ::fchmod(fd, ::stat(nativePath.constData(), &old) == 0 ? (old.st_mode & 07777)
                                                           : (root == Root::LocalMachine ? 0644 : 0600));
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(tmpl.constData(), nativePath.constData()) != 0) {
        ::unlink(tmpl.constData());
        st.invalidate();
        return kCantWrite;
    }
    int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // Remember the file we just wrote, so the next read need not parse it again.
    int keep = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    struct stat now {};
    if (keep >= 0 && ::fstat(keep, &now) == 0) {
        st.identity = FileIdentity::of(now);
        st.keep(keep);
        st.bytes = bytes;
        st.loadedAtNs = nowNs();
    } else {
        if (keep >= 0) ::close(keep);
        st.invalidate();
    }
    return kSuccess;
}

bool validPath(const QString& path) {
    QStringList parts;
    return splitKeyPath(path, &parts);
}

// Reads the key at `path` under the mutex; a bad path, an unreadable hive or a missing key
// answer their code before `read` is called.
long readKey(Root root, const QString& path, const std::function<long(const Key&)>& read) {
    if (!validPath(path)) return kBadPathname;
    std::lock_guard g(registryMutex());
    return withHive(root, [&](Hive& h) {
        const Key* k = h.find(path);
        return k ? read(*k) : kFileNotFound;
    });
}

// Runs `change` (see withChange) for the key at `path`, once the path is known to be sound.
long changeAt(Root root, const QString& path, const std::function<long(Hive&, bool*)>& change) {
    if (!validPath(path)) return kBadPathname;
    std::lock_guard g(registryMutex());
    return withChange(root, change);
}

}  // namespace

QString rootName(Root root) {
    switch (root) {
    case Root::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    case Root::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
    case Root::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case Root::Users: return QStringLiteral("HKEY_USERS");
    case Root::CurrentConfig: return QStringLiteral("HKEY_CURRENT_CONFIG");
    case Root::DynData: return QStringLiteral("HKEY_DYN_DATA");
    }
    return {};
}

QString registryDirectory() {
    QString dir = qEnvironmentVariable("KORVALIN_REGISTRY_DIR");
    if (!dir.isEmpty()) return dir;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/korvalin/registry");
}

namespace {

// Also before (or without) an application object, from the running program itself.
QString programDirectory() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// Whoever may write the program's directory may put any machine hive beside it, so for such a
// program (a build tree, the demo's layout) the environment may name another. An installation
// that belongs to the administrator keeps its own, or any user would escape the machine's
// settings (the catalogue password) by pointing the environment at a folder of their own.
bool environmentMayMoveMachineHive(const QString& programDir) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(programDir).constData(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

QString machineRegistryDirectory() {
    const QString programDir = programDirectory();
    if (environmentMayMoveMachineHive(programDir)) {
        const QString dir = qEnvironmentVariable("KORVALIN_MACHINE_REGISTRY_DIR");
        if (!dir.isEmpty()) return dir;
        // A registry directory named for the process (tests, the demo) holds every hive.
        if (!qEnvironmentVariableIsEmpty("KORVALIN_REGISTRY_DIR")) return registryDirectory();
    }
    return programDir + QStringLiteral("/registry");
}

QString hiveFilePath(Root root) {
    return (root == Root::LocalMachine ? machineRegistryDirectory() : registryDirectory()) + u'/' + rootName(root) +
           QStringLiteral(".reg");
}

QString resultText(Root root, long code) {
    switch (code) {
    case kSuccess: return {};
    case kBadDb:
    case kCantWrite: {
        // The hive's own reason when it has one (damaged, unreadable); else the file it could not write.
        const Status hive = hiveStatus(root);
        if (!hive.ok()) return hive.message();
        return QStringLiteral("Die Registrierungsdatei \u201E%1\u201C kann nicht geschrieben werden.")
            .arg(hiveFilePath(root));
    }
    case kInvalidHandle: return QStringLiteral("Für %1 gibt es keine Registrierungsdatei.").arg(rootName(root));
    case kFileNotFound: return QStringLiteral("Der Schlüssel oder Wert fehlt in %1.").arg(rootName(root));
    case kAccessDenied: return QStringLiteral("Der Zugriff auf %1 wurde verweigert.").arg(rootName(root));
    case kBadPathname: return QStringLiteral("Der Schlüssel ist kein gültiger Pfad in %1.").arg(rootName(root));
    case kInvalidParameter:
        return QStringLiteral("Der Text ist länger als die %1 Zeichen, die ein Wert in %2 aufnimmt.")
            .arg(kLongestText)
            .arg(rootName(root));
    default: return QStringLiteral("Die Registrierung meldet den Fehler %1 (%2).").arg(code).arg(rootName(root));
    }
}

Status hiveStatus(Root root) {
    if (root == Root::DynData)
        return Status::failure(QStringLiteral("Für %1 gibt es keine Registrierungsdatei.").arg(rootName(root)));
    std::lock_guard g(registryMutex());
    refresh(root, false);
    const HiveState& st = states()[int(root)];
    return st.hive ? Status() : Status::failure(st.error);
}

Result<QString> setDamagedHiveAside(Root root) {
    if (root == Root::DynData)
        return Result<QString>::failure(
            QStringLiteral("Für %1 gibt es keine Registrierungsdatei.").arg(rootName(root)));
    std::lock_guard g(registryMutex());
    const QString path = hiveFilePath(root);
    // Under the writers' lock: no other process writes the file while it is moved.
    LockFile lock(QFile::encodeName(path + QStringLiteral(".lock")));
    if (!lock.locked())
        return Result<QString>::failure(
            platform::ErrorKind::HeldElsewhere,
            QStringLiteral("Die Registrierungsdatei \u201E%1\u201C ist gesperrt.").arg(path));
    refresh(root, true);
    HiveState& st = states()[int(root)];
    if (st.hive) return QString();  // in order (another process may have moved it first)
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString stem = path.left(path.size() - 4) + QStringLiteral("-beschädigt-") + stamp;
    QString aside = stem + QStringLiteral(".reg");
    for (int n = 2; QFileInfo::exists(aside); ++n) aside = stem + QStringLiteral("-%1.reg").arg(n);
    // A hard link and an unlink, so that a file of that name is never replaced.
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(aside);
    if (::link(from.constData(), to.constData()) != 0 || ::unlink(from.constData()) != 0) {
        const int err = errno;
        return Result<QString>::failure(QStringLiteral("Die Registrierungsdatei \u201E%1\u201C kann nicht nach "
                                                       "\u201E%2\u201C verschoben werden: %3")
                                            .arg(path, aside, errnoText(err)));
    }
    st.invalidate();
    return aside;
}

long openKey(Root root, const QString& path) {
    return readKey(root, path, [](const Key&) { return kSuccess; });
}

long createKey(Root root, const QString& path) {
    return changeAt(root, path, [&](Hive& h, bool* changed) {
        if (h.find(path)) return kSuccess;
        h.create(path);
        *changed = true;
        return kSuccess;
    });
}

long queryValue(Root root, const QString& path, const QString& name, QueriedValue* out) {
    return readKey(root, path, [&](const Key& k) {
        const Value* v = k.value(name);
        if (!v) return kFileNotFound;
        out->type = v->type;
        out->data = v->data;
        return kSuccess;
    });
}

long queryText(Root root, const QString& path, const QString& name, QString* text) {
    text->clear();
    QueriedValue v;
    const long rc = queryValue(root, path, name, &v);
    if (rc != kSuccess) return rc;
    // Texts convert to one byte a character in the caller's buffer.
    const bool isText = v.type == kRegSz || v.type == kRegExpandSz || v.type == kRegMultiSz;
    if ((isText ? (v.data.size() + 1) / 2 : v.data.size()) > kTextBufferBytes) return kMoreData;
    if (v.type != kRegSz) return kSuccess;
    *text = textOf(v.data);
    while (!text->isEmpty() && text->back() == u' ') text->chop(1);
    return kSuccess;
}

long setValue(Root root, const QString& path, const QString& name, std::uint32_t type, const QByteArray& data) {
    return changeAt(root, path, [&](Hive& h, bool* changed) {
        Key* k = h.create(path);
        const Value* old = k->value(name);
        if (!old || old->type != type || old->data != data) {
            k->setValue(Value{name, type, data});
            *changed = true;
        }
        return kSuccess;
    });
}

long setString(Root root, const QString& path, const QString& name, const QString& text) {
    return setValue(root, path, name, kRegSz, textData(text));
}

long setDword(Root root, const QString& path, const QString& name, std::uint32_t number) {
    return setValue(root, path, name, kRegDword, dwordData(number));
}

long deleteValue(Root root, const QString& path, const QString& name) {
    return changeAt(root, path, [&](Hive& h, bool* changed) {
        Key* k = h.find(path);
        if (!k || !k->removeValue(name)) return kFileNotFound;
        *changed = true;
        return kSuccess;
    });
}

namespace {

long removeKey(Root root, const QString& path, bool recursive) {
    QStringList parts;
    if (!splitKeyPath(path, &parts)) return kBadPathname;
    if (parts.isEmpty()) return kAccessDenied;  // a root key cannot be deleted
    std::lock_guard g(registryMutex());
    return withChange(root, [&](Hive& h, bool* changed) {
        const QString leaf = parts.takeLast();
        Key* parent = h.find(parts.join(u'\\'));
        Key* k = parent ? parent->child(leaf) : nullptr;
        if (!k) return kFileNotFound;
        if (!recursive && k->hasChildren()) return kAccessDenied;
        parent->removeChild(leaf);
        *changed = true;
        return kSuccess;
    });
}

}  // namespace

long deleteKey(Root root, const QString& path) { return removeKey(root, path, false); }
long deleteTree(Root root, const QString& path) { return removeKey(root, path, true); }

long enumSubKeys(Root root, const QString& path, QStringList* names) {
    names->clear();
    return readKey(root, path, [&](const Key& k) {
        *names = k.childNames();
        return kSuccess;
    });
}

long enumValues(Root root, const QString& path, std::vector<Value>* values) {
    values->clear();
    return readKey(root, path, [&](const Key& k) {
        *values = k.values();
        return kSuccess;
    });
}

long enumSubKey(Root root, const QString& path, int index, QString* name) {
    QStringList names;
    const long rc = enumSubKeys(root, path, &names);
    if (rc != kSuccess) return rc;
    if (index < 0 || index >= names.size()) return kNoMoreItems;
    *name = names[index];
    return kSuccess;
}

long flush(Root root) {
    if (root == Root::DynData) return kInvalidHandle;
    return kSuccess;
}

}  // namespace platform::registry
