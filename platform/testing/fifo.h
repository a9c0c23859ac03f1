// FIFOs in the place of a file, for tests of readers and writers that must open regular files
// only: an ordinary open of a FIFO waits for its other end for ever, and what comes through it
// is nobody's file.
//
// FifoWriter makes a FIFO at `path` and offers `text` to whoever opens it for reading, again
// and again, until the FifoWriter ends. FifoReader makes one with a reader already open, so
// that an open for writing does not wait; received() is what reached it. made() is false when
// the FIFO could not be made. Either leaves the FIFO where it is.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_env {

class FifoWriter {
public:
    FifoWriter(const QString& path, QByteArray text)
        : fifo_(QFile::encodeName(path)), made_(::mkfifo(fifo_.constData(), 0600) == 0) {
        if (!made_) return;
        writer_ = std::thread([this, text = std::move(text)] {
            // The reader may have gone when the text goes out: the write then fails, and the
            // signal it raises stays with this thread instead of ending the test program.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            while (!done_) {
                const int fd = ::open(fifo_.constData(), O_WRONLY | O_NONBLOCK);
                if (fd < 0) {
                    std::this_thread::yield();
                    continue;
                }
                (void)!::write(fd, text.constData(), std::size_t(text.size()));
                ::close(fd);
            }
        });
    }
    ~FifoWriter() {
        done_ = true;
        if (writer_.joinable()) writer_.join();
    }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    bool made() const { return made_; }

private:
    const QByteArray fifo_;
    const bool made_;
    std::atomic<bool> done_{false};
    std::thread writer_;
};

class FifoReader {
public:
    explicit FifoReader(const QString& path) : fifo_(QFile::encodeName(path)) {
        if (::mkfifo(fifo_.constData(), 0600) == 0) reader_ = ::open(fifo_.constData(), O_RDONLY | O_NONBLOCK);
    }
    ~FifoReader() {
        if (reader_ >= 0) ::close(reader_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool made() const { return reader_ >= 0; }
    // What writers have sent so far.
    QByteArray received() const {
        QByteArray all;
        char buffer[256];
        for (ssize_t n; reader_ >= 0 && (n = ::read(reader_, buffer, sizeof buffer)) > 0;) all.append(buffer, n);
        return all;
    }

private:
    const QByteArray fifo_;
    int reader_ = -1;
};

}  // namespace testing_env
