/*
 * Looks for a newer service pack on the FTP server and, if the user agrees, fetches it into the
 * data directory. CHKFORUPDATE drives the work: it splits the installed version text, logs in with
 * the stored settings, compares edition and date with the server's version file, asks, claims the
 * target and hands the transfer to MyFTP. The helpers before it turn bad input into empty or
 * invalid results, on which the check ends or a default applies. Protecting and unprotecting the
 * password share one key stream, so both must agree on prefix, key and salt length.
 */
#include "app/core/online/service_pack.h"

#include "app/core/common/program_log.h"
#include "app/core/startup/globals.h"
#include "lib/registry_functions.h"
#include "platform/base/text_file.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRandomGenerator>

namespace marovelion {

namespace {

const QString kCaption = QStringLiteral("Korvalin Marovelion 5 Servicepack");
const QString kCrLf = QStringLiteral("\r\n");
// Marks a stored value as protected; changing this or the key makes passwords already stored
// unreadable.
const QByteArray kProtectPrefix = "KVP1:";
const QByteArray kProtectKey = "Korvalin Marovelion 5 / Online-Update";

// Hashes key, salt and a decimal counter into 32-byte blocks until enough are there. A length of
// 40 takes counters 0 and 1, giving 64 bytes, cut to 40.
QByteArray keyStream(const QByteArray& salt, qsizetype length) {
    QByteArray stream;
    for (quint32 counter = 0; stream.size() < length; ++counter) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(kProtectKey);
        hash.addData(salt);
        hash.addData(QByteArray::number(counter));
        stream += hash.result();
    }
    return stream.left(length);
}

// Trimming makes a value of nothing but blanks count as empty, so the defaults in ReadFtpSettings
// apply to it.
QString setting(const QString& key) { return ReadPreference(QStringLiteral("Online"), key).trimmed(); }

}  // namespace

VersionText SplitVersionText(const QString& text) {
    const qsizetype blank = text.indexOf(u' ');
    // Without a blank the whole text lands in the edition, so callers must test valid before using
    // it.
    if (blank < 0) return {text, {}, false};
    return {text.left(blank), text.mid(blank + 1), true};
}

QDate VersionDate(const QString& dateText) {
    if (dateText.size() < 6) return {};
    bool okDay = false, okMonth = false, okYear = false;
    const int day = dateText.mid(0, 2).toInt(&okDay);
    const int month = dateText.mid(2, 2).toInt(&okMonth);
    const int year = dateText.mid(4, 2).toInt(&okYear);
    if (!okDay || !okMonth || !okYear) return {};
    // 150379 gives 15 March 2079, while 150380 gives 15 March 1980. QDate itself turns an
    // impossible day such as 310224 into an invalid date.
    return QDate(year < 80 ? 2000 + year : 1900 + year, month, day);
}

bool ServerDateIsNewer(const QDate& installed, const QDate& server) {
    // Tested first, so two unreadable dates do not count as an update; equal dates do not either.
    if (!server.isValid()) return false;
    return !installed.isValid() || installed < server;
}

QString EditionDirectory(const QString& edition) {
    if (edition == u"2000i") return QStringLiteral("marov2000i/");
    if (edition == u"5") return QStringLiteral("marov5/");
    return {};
}

QString ServicePackFileName(const QString& serverDateText) {
    // This text comes from the server and becomes part of a local path. VersionDate looks at the
    // first six characters only, so a tail as in "150324/x" passes there and is stopped here.
    if (serverDateText.isEmpty() || serverDateText.contains(QStringLiteral(".."))) return {};
    for (const QChar c : serverDateText) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c.unicode() < 0x20) return {};
    }
    return QStringLiteral("sp") + serverDateText + QStringLiteral(".exe");
}

QString ProtectFtpPassword(const QString& password) {
    if (password.isEmpty()) return {};
    // A fresh salt for each call makes the same password look different every time it is stored.
    QByteArray salt(8, Qt::Uninitialized);
    for (char& c : salt) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    QByteArray bytes = password.toUtf8();
    const QByteArray stream = keyStream(salt, bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ stream[i]);
    // The salt travels in front of the bytes because unprotecting needs it again. A password of 5
    // bytes becomes 13 with the salt, 20 Base64 characters, and 25 with the prefix.
    return QString::fromLatin1(kProtectPrefix + (salt + bytes).toBase64());
}

QString UnprotectFtpPassword(const QString& stored) {
    const QByteArray text = stored.trimmed().toLatin1();
    if (!text.startsWith(kProtectPrefix)) return {};
    const auto decoded =
        QByteArray::fromBase64Encoding(text.mid(kProtectPrefix.size()), QByteArray::AbortOnBase64DecodingErrors);
    // The first 8 bytes are salt, so a shorter or equal length holds no password.
    if (!decoded || decoded.decoded.size() <= 8) return {};
    const QByteArray salt = decoded.decoded.left(8);
    QByteArray bytes = decoded.decoded.mid(8);
    const QByteArray stream = keyStream(salt, bytes.size());
    // XOR with the same stream undoes itself, which restores the UTF-8 bytes.
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ stream[i]);
    return QString::fromUtf8(bytes);
}

bool StoreFtpPassword(const QString& password) {
    return RegistryWrite(QStringLiteral("CU"), kRegistryRoot + QStringLiteral("\\Extras"),
                         QStringLiteral("Online-FTPPasswort"), ProtectFtpPassword(password));
}

FtpSettings ReadFtpSettings() {
    FtpSettings s;
    s.host = setting(QStringLiteral("FTPHost"));
    if (s.host.isEmpty()) s.host = QStringLiteral("ftp.veldrak.de");
    bool ok = false;
    const int port = setting(QStringLiteral("FTPPort")).toInt(&ok);
    // A missing, non-numeric or out-of-range port falls back to 21; 65535 is the highest accepted.
    s.port = ok && port > 0 && port < 65536 ? port : 21;
    s.user = setting(QStringLiteral("FTPUser"));
    if (s.user.isEmpty()) s.user = QStringLiteral("anonymous");
    s.password = UnprotectFtpPassword(setting(QStringLiteral("FTPPasswort")));
    return s;
}

bool CHKFORUPDATE(const MyFTP::ProgressObserver& observer, QString* unreachable, bool* told) {
    // Must live until the function returns: its destructor lets the next check run.
    const OnlineUpdateRun check;
    if (!check.First()) return false;
    const VersionText installed = SplitVersionText(GETVERSION());
    if (!installed.valid) return false;
    const QString directory = RegistryReadString(QStringLiteral("LM"), kRegistryRoot, QStringLiteral("FTPDir")) +
                              EditionDirectory(installed.edition);

    const FtpSettings settings = ReadFtpSettings();
    MyFTP ftp(QStringLiteral("Korvalin"));
    ftp.SetProgressObserver(observer);
    if (const platform::Status connected = ftp.Connect(settings.host, settings.port, settings.user, settings.password);
        !connected.ok()) {
        if (unreachable) *unreachable = connected.message();
        return false;
    }
    ftp.SetCurrentDirectory(directory);

    // Starts invalid, so a missing file, a failed read and a text without a blank all end at the
    // same test below.
    VersionText server;
    const auto listed = ftp.FindFile(QStringLiteral("version.dat"));
    if (listed.ok() && listed.value().has_value()) {
        const auto bytes = ftp.ReadSmallFile(QStringLiteral("version.dat"), 100);
        if (bytes.ok()) {
            // Read as the installed version file is, in the encoding its editor wrote; trailing
            // blanks, line ends and padding are not part of the version text.
            QString text = platform::decodeTextFile(bytes.value()).text;
            while (!text.isEmpty() && (text.back().isSpace() || text.back() == QChar(0))) text.chop(1);
            server = SplitVersionText(text);
        }
    }
    if (!server.valid || installed.edition != server.edition) return false;
    if (!ServerDateIsNewer(VersionDate(installed.dateText), VersionDate(server.dateText))) return false;
    const QString fileName = ServicePackFileName(server.dateText);
    if (fileName.isEmpty()) {
        LOGGING(QStringLiteral("Online-Update: ungültiges Datum auf dem Server abgelehnt"));
        return false;
    }
    const QString localPath = gcDBKPath + fileName;
    const auto native = platform::fs::nativePath(localPath);
    // A pack already in the data directory is not offered again.
    if (!native.ok() || QFileInfo::exists(native.value())) return false;
    // The listed size is shown in the question and is also the byte count that GETLOWLEVEL demands
    // before it publishes the file.
    const auto size = ftp.FindFile(fileName);
    if (!size.ok() || !size.value().has_value()) return false;

    auto& seam = platform::gui::ModalSeam::instance();
    const QString question = QStringLiteral("Ich habe das Servicepack ") + server.dateText + kCrLf +
                             QStringLiteral("zum Download gefunden!") + kCrLf +
                             QStringLiteral("Soll ich das Servicepack (") + QString::number(*size.value()) +
                             QStringLiteral(" Bytes) jetzt herunterladen?");
    // Set before the box opens, so answering No counts as told too.
    if (told) *told = true;
    if (seam.messageBox(nullptr, kCaption, question, platform::gui::MB_YESNO | platform::gui::MB_ICONQUESTION) !=
        platform::gui::IDYES)
        return false;

    // Shared by a failed claim and a failed download, which differ only in the reason.
    const auto notSaved = [&](const QString& reason) {
        seam.messageBox(nullptr, kCaption,
                        QStringLiteral("Ich konnte das Servicepack ") + server.dateText + kCrLf +
                            QStringLiteral("nicht speichern!") + kCrLf + QStringLiteral("(Fehler: ") + reason +
                            QStringLiteral(")"),
                        platform::gui::MB_OK | platform::gui::MB_ICONINFORMATION);
    };
    // Another workstation may download the same pack into the same data directory.
    const ServicePackClaim claim(native.value());
    if (claim.state() == ServicePackClaim::State::HeldByOther) {
        seam.messageBox(nullptr, kCaption,
                        QStringLiteral("Das Servicepack ") + server.dateText +
                            QStringLiteral(" wird gerade an einem anderen Arbeitsplatz heruntergeladen.") + kCrLf +
                            QStringLiteral("Bitte versuchen Sie es später noch einmal."),
                        platform::gui::MB_OK | platform::gui::MB_ICONINFORMATION);
        return false;
    }
    if (claim.state() != ServicePackClaim::State::Held) {
        notSaved(QStringLiteral("Die Datei %1 konnte nicht angelegt werden").arg(localPath));
        return false;
    }
    // Has to run before the download starts, since the pattern it deletes by also matches the
    // temporary file GETLOWLEVEL creates.
    claim.RemoveLeftovers(native.value());
    // Finished by another workstation while the question was open: that pack is the one.
    const platform::Status downloaded =
        QFileInfo::exists(native.value()) ? platform::Status() : ftp.GETLOWLEVEL(fileName, *size.value(), localPath);
    // A pack that was already in place arrives here as success and gets the same message.
    if (downloaded.ok()) {
        seam.messageBox(nullptr, kCaption,
                        QStringLiteral("Nach Beenden von Korvalin Marovelion 5") + kCrLf +
                            QStringLiteral("können Sie das Servicepack ") + server.dateText +
                            QStringLiteral(" durch Start der Datei ") + kCrLf + kCrLf + localPath + kCrLf + kCrLf +
                            QStringLiteral("installieren."),
                        platform::gui::MB_OK | platform::gui::MB_ICONINFORMATION);
        return true;
    }
    notSaved(downloaded.message());
    return false;
}

}  // namespace marovelion
