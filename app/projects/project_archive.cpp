#include "app/projects/project_archive.h"

namespace marovelion {

platform::zip::ArchiveKind projectArchiveKind() { return {QStringLiteral("Projektarchiv"), QStringLiteral("ped")}; }

platform::Status checkArchiveEntryName(const QString& name) { return platform::zip::checkEntryName(name); }

bool looksLikeZipArchive(const QString& path) { return platform::zip::looksLikeZipArchive(path); }

platform::Status writeProjectArchive(const QString& archivePath, const QStringList& files,
                                     const ArchiveProgress& progress) {
    return platform::zip::writeArchive(projectArchiveKind(), archivePath, files, progress);
}

platform::Result<ProjectArchiveImage> readProjectArchiveImage(const QByteArray& image) {
    return platform::zip::readArchiveImage(projectArchiveKind(), image);
}

platform::Result<ExtractedProjectArchive> extractProjectArchive(const QString& archivePath, const QString& targetDir,
                                                                const ArchiveProgress& progress) {
    return platform::zip::extractArchive(projectArchiveKind(), archivePath, targetDir, progress);
}

}  // namespace marovelion
