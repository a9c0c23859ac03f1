// Windows file attributes of files on this machine.
//
// The bits are those of the Windows file attributes. What this machine has is mapped so:
// read-only = the owner may not write (the mode bits, not the caller's rights, so that it
// reads the same for every user); hidden = the name begins with a dot; directory; archive =
// every file that is not a directory (Windows sets it on every written file). System,
// temporary, compressed and offline never occur here.
#pragma once

#include "platform/base/result.h"

#include <QString>

#include <cstdint>

namespace platform::fs {

enum FileAttribute : std::uint32_t {
    kReadOnly = 1,
    kHidden = 2,
    kSystem = 4,
    kVolumeLabel = 8,
    kDirectory = 16,
    kArchive = 32,
    kTemporary = 256,
    kCompressed = 2048,
    kOffline = 4096,
};

// The attributes of a file or directory given by its Windows path.
platform::Result<std::uint32_t> fileAttributes(const QString& windowsPath);

// The same for a real path (0 when it does not exist).
std::uint32_t nativeFileAttributes(const QString& nativePath);

// The letters of the attributes held, in the order R H S D T C A V O (read-only, hidden,
// system, directory, temporary, compressed, archive, volume label, offline).
QString attributeLetters(std::uint32_t attributes);

// The bits of a text of those letters, in any order and case; other characters count nothing.
std::uint32_t attributesFromLetters(const QString& letters);

// Sets or clears read-only (the write bits of the mode).
platform::Status setReadOnly(const QString& windowsPath, bool readOnly);

}  // namespace platform::fs
