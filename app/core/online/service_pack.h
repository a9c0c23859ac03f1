// The online check for a newer service pack on the maker's FTP server.
//
// The installed version (VERSION.DAT in the SYS directory) and the server's "version.dat"
// both read "<edition> <ddmmyy>". A newer service pack of the same edition is offered with its
// size, downloaded into the data directory as "sp<ddmmyy>.exe" and named to the user as the
// file to start after quitting. Nothing downloaded is ever started by the program.
//
// Settings (registry ROOT\Extras "Online-<key>", else Korvalin.INI [Online] <key>):
//   FTPHost (default "ftp.veldrak.de"), FTPPort (21), FTPUser (default "anonymous"),
//   FTPPasswort (default empty: anonymous login). The password is kept only in the protected
//   form of ProtectFtpPassword(); a value not in that form is not used.
// The base directory on the server: HKEY_LOCAL_MACHINE ROOT "FTPDir", ending in "/".
#pragma once

#include "app/core/online/ftp_client.h"

#include <QDate>
#include <QString>

namespace marovelion {

struct VersionText {
    QString edition;
    QString dateText;
    bool valid = false;  // false when the text has no blank to split at
};

// Edition: the text before the first blank; date text: everything after it.
VersionText SplitVersionText(const QString& text);

// Characters 1-2 day, 3-4 month, 5-6 year (below 80: 20yy, else 19yy); an invalid QDate when
// these do not form a date.
QDate VersionDate(const QString& dateText);

// True when the installed date is earlier than the server's: an invalid installed date is
// earlier than any valid server date, an invalid server date is never later.
bool ServerDateIsNewer(const QDate& installed, const QDate& server);

// "marov2000i/" for "2000i", "marov5/" for "5", empty otherwise.
QString EditionDirectory(const QString& edition);

// "sp" + date text + ".exe"; empty when the date text could make the name leave the data
// directory (a path separator, a drive colon, "..", a control character) or is empty.
QString ServicePackFileName(const QString& serverDateText);

struct FtpSettings {
    QString host;
    int port = 21;
    QString user;
    QString password;
};
FtpSettings ReadFtpSettings();

// The protected form of a password (and back). An obfuscation keyed to this program, so the
// password never stands in the clear in the registry or the settings file; UnprotectFtpPassword
// gives an empty text for anything not made by ProtectFtpPassword.
QString ProtectFtpPassword(const QString& password);
QString UnprotectFtpPassword(const QString& stored);
// Writes the password's protected form to ROOT\Extras "Online-FTPPasswort".
bool StoreFtpPassword(const QString& password);

// One online update at a time: the first scope made while none runs holds it; Running() is
// true while it lives. A request that finds one running is refused with RefusalText().
class OnlineUpdateRun {
public:
    OnlineUpdateRun();
    ~OnlineUpdateRun();
    OnlineUpdateRun(const OnlineUpdateRun&) = delete;
    OnlineUpdateRun& operator=(const OnlineUpdateRun&) = delete;
    // This scope holds the check (none ran when it was made).
    bool First() const { return first_; }
    static bool Running();
    static const QString& RefusalText();

private:
    bool first_;
};

// The claim of this workstation on the download of one service pack into the shared data
// directory: the file "<pack>.lock" beside the pack, held by a lock that every workstation on
// the share sees and that ends with its holder (a kill too). The holder removes the file.
class ServicePackClaim {
public:
    enum class State { Held, HeldByOther, Failed };
    explicit ServicePackClaim(const QString& nativeTarget);
    ~ServicePackClaim();
    ServicePackClaim(const ServicePackClaim&) = delete;
    ServicePackClaim& operator=(const ServicePackClaim&) = delete;
    State state() const { return state_; }
    // Removes the temporary files that killed downloads of this pack left (only while held).
    void RemoveLeftovers(const QString& nativeTarget) const;

private:
    QString path_;
    int fd_ = -1;
    State state_ = State::Failed;
};

// CHKFORUPDATE: true only when a service pack was found, accepted and downloaded completely
// (or another workstation finished its download meanwhile); false at once while another check
// runs. `observer` watches the download's progress (tests). When the server could not be
// reached or refused the login, `unreachable` (when given) receives the German reason with the
// detail. `told` (when given) becomes true once a pack was offered: the user has been told what
// became of it, whatever the result.
bool CHKFORUPDATE(const MyFTP::ProgressObserver& observer = {}, QString* unreachable = nullptr, bool* told = nullptr);

}  // namespace marovelion
