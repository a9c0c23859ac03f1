// The files this process holds open, so that deleting or renaming them is refused as on
// Windows (where an open file cannot be deleted or renamed).
//
// Whoever keeps a file open for a while (the table engine, the log) registers it and
// releases it when the file is closed. A file is recognised by its device and inode, so any
// spelling or link that reaches it counts. Thread-safe.
#pragma once

#include <QString>

#include <cstdint>

namespace platform::fs {

// Registers an open file by its real path; returns a token for releaseOpenFile(), or 0 when
// the file does not exist. The same file may be registered several times; it counts as open
// until every registration is released.
std::uint64_t registerOpenFile(const QString& nativePath);
void releaseOpenFile(std::uint64_t token);

// Whether this process holds the file open (for a directory: any file below it).
bool isHeldOpen(const QString& nativePath);

// A registration for the lifetime of a scope or an object.
class OpenFileRegistration {
public:
    OpenFileRegistration() = default;
    explicit OpenFileRegistration(const QString& nativePath) : token_(registerOpenFile(nativePath)) {}
    ~OpenFileRegistration() { release(); }
    OpenFileRegistration(OpenFileRegistration&& other) noexcept : token_(other.token_) { other.token_ = 0; }
    OpenFileRegistration& operator=(OpenFileRegistration&& other) noexcept;
    OpenFileRegistration(const OpenFileRegistration&) = delete;
    OpenFileRegistration& operator=(const OpenFileRegistration&) = delete;

    void release();
    bool active() const { return token_ != 0; }

private:
    std::uint64_t token_ = 0;
};

}  // namespace platform::fs
