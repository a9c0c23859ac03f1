// MyFTP::GETLOWLEVEL: one file of the current server directory to a local path, in blocks,
// with the progress dialog, whose "&Abbrechen" ends it. The file is written under a temporary
// name beside the target and takes the target's name only when every listed byte has arrived;
// a failed, cancelled or short transfer leaves nothing behind.
//
// The dialog's loop lets further requests in, among them another online update: one check
// runs at a time (OnlineUpdateRun), since a second download of the same pack would write the
// same temporary file and take the finished pack of the first away.
#include "app/core/online/ftp_client.h"
#include "app/core/online/service_pack.h"
#include "app/core/online/service_pack_dialog.h"
#include "platform/base/system_detail.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"

#include <QApplication>
#include <QFile>
#include <QProgressBar>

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
    if (first_)
        checkRunning() = false;
}

bool OnlineUpdateRun::Running() { return checkRunning(); }

const QString& OnlineUpdateRun::RefusalText() {
    static const QString text = QStringLiteral("Das Online-Update läuft bereits.\r\n"
                                               "Bitte warten Sie, bis der Download beendet ist.");
    return text;
}

platform::Status MyFTP::GETLOWLEVEL(const QString& remoteName, qint64 size, const QString& localPath) {
    const auto native = platform::fs::nativePath(localPath);
    if (auto f = native.failure()) return *f;
    const QString target = native.value();
    const QString partial = target + QStringLiteral(".part");
    const auto notCreated = [&] {
        return platform::Status::failure(QStringLiteral("Die Datei %1 konnte nicht angelegt werden").arg(localPath));
    };
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return notCreated();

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
        if (progressObserver())
            progressObserver()(bar->value(), bar->maximum(), dialog.Status());
        QCoreApplication::processEvents();
        return !dialog.Cancelled();
    });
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
        result = platform::Status::failure(
            QStringLiteral("Die Datei ist unvollständig (%1 von %2 Bytes)")
                .arg(QString::number(total), QString::number(size)));
    } else {
        QFile::remove(target);
        if (!QFile::rename(partial, target)) result = notCreated();
    }
    if (!result.ok()) QFile::remove(partial);
    return result;
}

}  // namespace marovelion
