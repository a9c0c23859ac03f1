// The base directory of project data ("PROJEKT_PFAD" below ROOT\Extras, HKEY_CURRENT_USER), read
// in one place: the preferences' directories page shows it, and the new-project wizard lays out
// a new project's directories under it.
//
// The page keeps it with a trailing "\", and an emptied field as a lone "\": that names no folder
// but the root of the current drive, so it counts as no base at all, as blanks do. Without a base
// new projects go to the folder "Projekte" in the user's home (never the root of a drive, where a
// user may not write and where every project would land among the system's folders).
#pragma once

#include <QString>

namespace marovelion {

struct ProjectBase {
    // As kept, trimmed; empty when what is kept names no folder.
    QString stored;
    // The directory new projects go under, as a full path with a trailing backslash: `stored`,
    // else the home folder's "Projekte".
    QString inEffect() const;
};

ProjectBase ReadProjectBase();

}  // namespace marovelion
