#include "platform/std/log_file.h"

#include "platform/base/system_detail.h"
#include "platform/fs/path_map.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

struct MV_LogFile::Impl {
    QFile file;
    QString path;  // an open through its handle leaves the file without its name
    QString problem;
};

MV_LogFile::MV_LogFile(const QString& fileName, bool append) : d_(std::make_unique<Impl>()) {
    const auto path = platform::fs::nativePath(fileName);
    if (!path.ok()) {
        d_->problem = path.message();
        return;
    }
    d_->path = path.value();
    // The log lies in a shared folder: a FIFO or device under its name would hold the open for
    // ever (or take the lines elsewhere). Opened without waiting, and kept only as a regular file,
    // which is emptied only once it is known to be one.
    const int fd = ::open(QFile::encodeName(path.value()).constData(),
                          O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : 0), 0666);
    if (fd < 0) {
        d_->problem = QStringLiteral("Die Protokolldatei \u201E%1\u201C kann nicht geöffnet werden").arg(fileName) +
                      platform::errnoDetail(errno);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        d_->problem = QStringLiteral("Die Protokolldatei \u201E%1\u201C ist keine Datei").arg(fileName);
        return;
    }
    if (!append && ::ftruncate(fd, 0) != 0) {
        d_->problem = QStringLiteral("Die Protokolldatei \u201E%1\u201C kann nicht geleert werden").arg(fileName) +
                      platform::errnoDetail(errno);
        ::close(fd);
        return;
    }
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::NotOpen);
    if (!d_->file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        d_->problem = QStringLiteral("Die Protokolldatei \u201E%1\u201C kann nicht geöffnet werden").arg(fileName) +
                      platform::systemDetail(d_->file.errorString());
        ::close(fd);
    }
}

MV_LogFile::~MV_LogFile() = default;

QString MV_LogFile::stamp(const QDateTime& when) { return when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")); }

QString MV_LogFile::oneLine(QString text) {
    QString line;
    line.reserve(text.size());
    const auto escaped = [](char16_t code) {
        return QStringLiteral("\\u") + QString::number(code, 16).rightJustified(4, QLatin1Char('0')).toUpper();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'\r':
        case u'\n':
        case u'\v':
        case u'\f':
        case 0x0085:
        case 0x2028:
        case 0x2029: line += u' '; break;
        case u'\t':  // the separator the program's own entries use
            line += c;
            break;
        default:
            if (c.category() == QChar::Other_Control) {
                // A control character (ESC of a terminal sequence, NUL, BEL, DEL, the C1 codes)
                // is written as what it is, so that the log stays text and shows what was sent.
                line += QStringLiteral("\\x") +
                        QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
            } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                line += c;
                line += text.at(++i);
            } else if (c.isSurrogate() || c.category() == QChar::Other_Format) {
                // A character that shows nothing (a zero-width one, a half of a pair alone) or
                // turns the text after it (a bidirectional override) is written as its code too.
                line += escaped(c.unicode());
            } else {
                line += c;
            }
            break;
        }
    }
    return line;
}

void MV_LogFile::WriteDateTime(const QString& text) {
    if (!d_->file.isOpen()) return;
    const QByteArray line =
        (stamp(QDateTime::currentDateTime()) + u' ' + oneLine(text) + QStringLiteral("\r\n")).toUtf8();
    if (d_->file.write(line) != line.size() || !d_->file.flush())
        d_->problem = QStringLiteral("Die Protokolldatei \u201E%1\u201C kann nicht geschrieben werden").arg(d_->path) +
                      platform::systemDetail(d_->file.errorString());
}

void MV_LogFile::Close() { d_->file.close(); }

bool MV_LogFile::IsOpen() const { return d_->file.isOpen(); }

platform::Status MV_LogFile::status() const {
    return d_->problem.isEmpty() ? platform::Status() : platform::Status::failure(d_->problem);
}

QString MV_LogFile::nativeFileName() const { return d_->path; }
