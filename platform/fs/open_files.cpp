#include "platform/fs/open_files.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <map>
#include <optional>

#include <sys/stat.h>

namespace platform::fs {
namespace {

struct FileId {
    dev_t device;
    ino_t inode;
};

struct Entry {
    FileId id;
    QString path;  // cleaned absolute path at registration, for the directory check
};

QMutex registryMutex;
std::map<std::uint64_t, Entry> entries;
std::uint64_t nextToken = 1;

std::optional<FileId> idOf(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

QString cleanAbsolute(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

}  // namespace

std::uint64_t registerOpenFile(const QString& nativePath) {
    const std::optional<FileId> id = idOf(nativePath);
    if (!id) return 0;
    QMutexLocker lock(&registryMutex);
    const std::uint64_t token = nextToken++;
    entries.emplace(token, Entry{*id, cleanAbsolute(nativePath)});
    return token;
}

void releaseOpenFile(std::uint64_t token) {
    QMutexLocker lock(&registryMutex);
    entries.erase(token);
}

bool isHeldOpen(const QString& nativePath) {
    const std::optional<FileId> id = idOf(nativePath);
    if (!id) return false;
    struct stat st;
    const bool isDir = ::stat(QFile::encodeName(nativePath).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    QString prefix = cleanAbsolute(nativePath);
    if (!prefix.endsWith(u'/')) prefix += u'/';
    QMutexLocker lock(&registryMutex);
    for (const auto& [token, entry] : entries) {
        if (entry.id.device == id->device && entry.id.inode == id->inode) return true;
        if (isDir && entry.path.startsWith(prefix)) {
            // Still the same file there (it may have been replaced since).
            const std::optional<FileId> now = idOf(entry.path);
            if (now && now->device == entry.id.device && now->inode == entry.id.inode) return true;
        }
    }
    return false;
}

OpenFileRegistration& OpenFileRegistration::operator=(OpenFileRegistration&& other) noexcept {
    if (this != &other) {
        release();
        token_ = other.token_;
        other.token_ = 0;
    }
    return *this;
}

void OpenFileRegistration::release() {
    if (token_ != 0) releaseOpenFile(token_);
    token_ = 0;
}

}  // namespace platform::fs
