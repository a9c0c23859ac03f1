// File-name masks as the Windows file search reads them ("*.DWG", "PLAN??.*").
//
// '*' stands for any run of characters, '?' for one character; letters match without regard
// to case. As on Windows, "*.*" matches every name, also one without a dot, and a mask
// ending in ".*" also matches the name without that extension ("A.*" matches "A").
#pragma once

#include <QString>

namespace platform::fs {

bool matchesMask(const QString& name, const QString& mask);

// Whether a path component holds '*' or '?'.
bool isMask(const QString& text);

}  // namespace platform::fs
