// The FTP client of the online check, over libcurl.
//
// One client holds one login (host, port, user, password) and a current server directory.
// Every transfer is passive and binary and goes directly to the server (no proxy, no cache).
// The password is handed to libcurl only and never written to a log or an error text.
// Names given to FindFile and Download are single file names of the current directory: a
// name with a path separator or a wildcard is refused, so the server cannot be asked for
// anything outside that directory.
#pragma once

#include "platform/base/result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace marovelion {

class MyFTP {
public:
    explicit MyFTP(QString agentName = QStringLiteral("Korvalin"));
    ~MyFTP();
    MyFTP(const MyFTP&) = delete;
    MyFTP& operator=(const MyFTP&) = delete;

    // Logs in and stays connected until Close() (or the destructor).
    platform::Status Connect(const QString& host, int port, const QString& user, const QString& password);
    bool IsConnected() const;
    void Close();

    // The directory later names are taken from; relative to the login directory. A trailing
    // "/" is added when missing.
    void SetCurrentDirectory(const QString& directory);
    QString CurrentDirectory() const;

    // The size in bytes of `name` in the current directory; no value when the server does
    // not list it.
    platform::Result<std::optional<qint64>> FindFile(const QString& name);

    // Reads the whole of a small file (at most `maxBytes`).
    platform::Result<QByteArray> ReadSmallFile(const QString& name, qint64 maxBytes);

    // Streams `name` to `sink` in blocks of exactly `blockSize` bytes (the last one shorter,
    // possibly empty); `sink` answers false to stop the transfer. The status fails on a
    // transfer error or a stop.
    platform::Status Download(const QString& name, int blockSize,
                              const std::function<bool(const QByteArray& block)>& sink);

    // GETLOWLEVEL: downloads `remoteName` (`size` bytes as listed) to the local Windows path
    // with the progress dialog; see service_pack_download.cpp. A failure says why in German.
    platform::Status GETLOWLEVEL(const QString& remoteName, qint64 size, const QString& localPath);

    // Watches the progress of GETLOWLEVEL (tests): called after each block with the bar's
    // position, its maximum and the status text.
    using ProgressObserver = std::function<void(int position, int maximum, const QString& status)>;
    void SetProgressObserver(ProgressObserver observer);
    const ProgressObserver& progressObserver() const;

private:
    // The library's number of the error the last Download ended with (0: none).
    int transferError() const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The text of an error number of the FTP client: empty for 0, the library's message, or
// "Internet Error " and the number when there is none.
QString INETERRORMSG(int errorNumber);

}  // namespace marovelion
