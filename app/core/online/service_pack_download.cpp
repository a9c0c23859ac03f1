// MyFTP::GETLOWLEVEL: one file of the current server directory to a local path, in blocks,
// with the progress dialog, whose "&Abbrechen" ends it. The file is written under a temporary
// name of this run's own beside the target and takes the target's name only when every listed
// byte has arrived; a failed, cancelled or short transfer leaves nothing behind.
//
// The dialog's loop lets further requests in, among them another online update: one check
// runs at a time in a process (OnlineUpdateRun). Another workstation may download the same pack
// into the same data directory: its temporary file is its own, and a pack already published
// under the target's name is never replaced or removed (the name is taken by a link, which
// fails where the name exists). The claim on the download between workstations is
// ServicePackClaim.
#include "app/core/online/ftp_client.h"
#include "app/core/online/service_pack.h"
#include "app/core/online/service_pack_dialog.h"
#include "platform/base/system_detail.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/xbase/lock_ofd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>

namespace marovelion {

namespace {
constexpr int kBlockSize = 2500;

bool& checkRunning() {
    static bool running = false;
    return running;
}
}  // namespace

OnlineUpdateRun::OnlineUpdateRun() : first_(!checkRunning()) { checkRunning() = true; }

OnlineUpdateRun::~OnlineUpdateRun() {
    if (first_) checkRunning() = false;
}

namespace {

// Publishes `from` under `to` unless a file of that name exists. 1: published; 0: the name was
// taken (the file stays where it was); -1: failed.
int publishNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 1;
    }
    if (errno == EEXIST) return 0;
        // A file system without hard links: the rename that refuses an existing name.
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), 1u /*NOREPLACE*/) == 0)
        return 1;
    if (errno == EEXIST) return 0;
#endif
    return -1;
}

}  // namespace

ServicePackClaim::ServicePackClaim(const QString& nativeTarget) : path_(nativeTarget + QStringLiteral(".lock")) {
    const QByteArray name = QFile::encodeName(path_);
    // The holder removes the lock file when it is done; a file locked after its holder removed
    // it is no claim any more, so the name is opened again until it names the file locked.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return;
        const platform::Result<bool> locked =
            platform::xbase::tryLockRange(fd, 0, 1, platform::xbase::LockMode::Exclusive);
        if (!locked.ok()) {
            ::close(fd);
            return;
        }
        if (!*locked) {
            ::close(fd);
            state_ = State::HeldByOther;
            return;
        }
        struct stat opened {
        }, named{};
        if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            fd_ = fd;
            state_ = State::Held;
            return;
        }
        ::close(fd);
    }
}

ServicePackClaim::~ServicePackClaim() {
    if (fd_ < 0) return;
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}

void ServicePackClaim::RemoveLeftovers(const QString& nativeTarget) const {
    if (state_ != State::Held) return;
    // Under the claim no other run writes this pack: what its temporary names hold was left by
    // a run that was killed.
    const QFileInfo target(nativeTarget);
    const QDir dir = target.absoluteDir();
    for (const QString& name :
         dir.entryList({target.fileName() + QStringLiteral(".*.part"), target.fileName() + QStringLiteral(".part")},
                       QDir::Files | QDir::Hidden))
        QFile::remove(dir.absoluteFilePath(name));
}

bool OnlineUpdateRun::Running() { return checkRunning(); }

const QString& OnlineUpdateRun::RefusalText() {
    static const QString text = QStringLiteral(
        "Das Online-Update läuft bereits.\r\n"
        "Bitte warten Sie, bis der Download beendet ist.");
    return text;
}

platform::Status MyFTP::GETLOWLEVEL(const QString& remoteName, qint64 size, const QString& localPath) {
    const auto native = platform::fs::nativePath(localPath);
    if (auto f = native.failure()) return *f;
    const QString target = native.value();
    const auto notCreated = [&] {
        return platform::Status::failure(QStringLiteral("Die Datei %1 konnte nicht angelegt werden").arg(localPath));
    };
    // A name of this run's own: made new (never opened over another's), with the bits a new
    // file of the user gets.
    QString partial;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 20; ++attempt) {
        partial =
            target + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return notCreated();
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        QFile::remove(partial);
        return notCreated();
    }

    wdlgMyFTP dialog(nullptr);
    QProgressBar* bar = dialog.FTPBAR();
    bar->setRange(1, static_cast<int>(size / kBlockSize) + 2);
    bar->setValue(1);
    const QString name = QStringLiteral("Download von Datei ") + remoteName;
    dialog.FTPSTATUS(name + QStringLiteral(" (") + QString::number(size) + QStringLiteral(" Bytes)"));
    dialog.show();

    qint64 total = 0;
    bool writeFailed = false;
    const platform::Status transfer = Download(remoteName, kBlockSize, [&](const QByteArray& block) {
        if (!block.isEmpty()) {
            if (file.write(block) != block.size()) {
                writeFailed = true;
                return false;
            }
            total += block.size();
        }
        bar->setValue(std::min(bar->value() + 1, bar->maximum()));
        dialog.FTPSTATUS(name + QStringLiteral(" (") + QString::number(total) + QStringLiteral(" von ") +
                         QString::number(size) + QStringLiteral(" Bytes)"));
        if (progressObserver()) progressObserver()(bar->value(), bar->maximum(), dialog.Status());
        QCoreApplication::processEvents();
        return !dialog.Cancelled();
    });
    // The last blocks are still on their way to the disk: a disk that cannot take them (full)
    // says so only here, and a pack short of them is no pack.
    if (!writeFailed && (!file.flush() || file.error() != QFileDevice::NoError)) writeFailed = true;
    file.close();
    const bool cancelled = dialog.Cancelled();
    dialog.EndDialog(0);

    platform::Status result = transfer;
    if (writeFailed) {
        result =
            platform::Status::failure(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden").arg(localPath));
    } else if (cancelled) {
        result = platform::Status::failure(QStringLiteral("Der Download wurde abgebrochen"));
    } else if (!transfer.ok()) {
        // The download's own box, shown while its dialog has just closed: the caller's follows.
        platform::gui::ModalSeam::instance().messageBox(
            nullptr, QStringLiteral("Fehler"),
            QStringLiteral("Die Datei %1 konnte nicht vollständig geladen werden").arg(remoteName) +
                platform::systemDetail(INETERRORMSG(transferError())),
            platform::gui::MB_OK);
    } else if (total != size) {
        result = platform::Status::failure(QStringLiteral("Die Datei ist unvollständig (%1 von %2 Bytes)")
                                               .arg(QString::number(total), QString::number(size)));
    } else if (const int published = publishNoReplace(partial, target); published < 0) {
        result = notCreated();
    } else if (published == 0) {
        // Taken by another workstation's finished download meanwhile: that pack stays, and it
        // is the one to install.
        QFile::remove(partial);
    }
    if (!result.ok()) QFile::remove(partial);
    return result;
}

}  // namespace marovelion
