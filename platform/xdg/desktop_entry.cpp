// GIO's headers come before Qt's: they name a member "signals", which Qt defines as a keyword.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/xdg/desktop_entry.h"

#include "platform/base/system_detail.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <vector>

namespace platform::xdg {

struct DesktopEntry::Impl {
    GDesktopAppInfo* info = nullptr;
    QString file;
    ~Impl() {
        if (info) g_object_unref(info);
    }
};

namespace {

QString takeText(gchar* text) {
    const QString s = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return s;
}

QString errorText(GError* error) {
    const QString s = error ? QString::fromUtf8(error->message) : QString();
    if (error) g_error_free(error);
    return s;
}

// Runs in the started child before its program: the working directory, unless the entry named
// its own (GIO has changed to that one already). chdir is safe between fork and exec.
void enterDirectory(gpointer directory) {
    // Between fork and exec nothing can be reported: a directory that is gone leaves the program where it was started.
    if (directory) (void)::chdir(static_cast<const char*>(directory));
}

}  // namespace

DesktopEntry::DesktopEntry(std::shared_ptr<Impl> impl) : d_(std::move(impl)) {}

Result<DesktopEntry> DesktopEntry::load(const QString& nativePath) {
    const QFileInfo fi(nativePath);
    if (!fi.isFile())
        return Result<DesktopEntry>::failure(
            QStringLiteral("Die Programmbeschreibung %1 gibt es nicht.").arg(nativePath));
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(QFile::encodeName(fi.absoluteFilePath()).constData());
    if (info && !g_app_info_get_commandline(G_APP_INFO(info))) {  // started over the bus only
        g_object_unref(info);
        info = nullptr;
    }
    if (!info)
        return Result<DesktopEntry>::failure(
            QStringLiteral("Die Programmbeschreibung %1 nennt kein Programm, das sich starten lässt.").arg(nativePath));
    auto impl = std::make_shared<Impl>();
    impl->info = info;
    impl->file = fi.absoluteFilePath();
    return DesktopEntry(std::move(impl));
}

QString DesktopEntry::fileName() const { return d_->file; }

QString DesktopEntry::name() const { return QString::fromUtf8(g_app_info_get_name(G_APP_INFO(d_->info))); }

QString DesktopEntry::commandLine() const {
    return QString::fromUtf8(g_app_info_get_commandline(G_APP_INFO(d_->info)));
}

QString DesktopEntry::program() const {
    // GIO's own executable is the Exec line up to its first blank, quotes or not; the first
    // word as the command is taken apart is the program that runs.
    const char* exec = g_app_info_get_commandline(G_APP_INFO(d_->info));
    gchar** argv = nullptr;
    if (!exec || !g_shell_parse_argv(exec, nullptr, &argv, nullptr)) return {};
    const QString found = argv[0] ? takeText(g_find_program_in_path(argv[0])) : QString();
    g_strfreev(argv);
    return found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
}

QString DesktopEntry::workingDirectory() const { return takeText(g_desktop_app_info_get_string(d_->info, "Path")); }

Status DesktopEntry::launch(const QStringList& files, const QString& workingDirectory) const {
    std::vector<QByteArray> uris;
    for (const QString& f : files) {
        GError* error = nullptr;
        gchar* uri = g_filename_to_uri(QFile::encodeName(QFileInfo(f).absoluteFilePath()).constData(), nullptr, &error);
        if (!uri)
            return Status::failure(QStringLiteral("Die Datei %1 kann nicht übergeben werden").arg(f) +
                                   platform::systemDetail(errorText(error)));
        uris.emplace_back(uri);
        g_free(uri);
    }
    GList* list = nullptr;
    for (auto it = uris.rbegin(); it != uris.rend(); ++it) list = g_list_prepend(list, it->data());
    // The entry's own directory wins; GIO enters it before our set-up runs.
    const QByteArray dir = this->workingDirectory().isEmpty() && !workingDirectory.isEmpty()
                               ? QFile::encodeName(workingDirectory)
                               : QByteArray();
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD the program is started through an intermediate child:
    // it runs on its own and leaves no process behind for us to wait for.
    const gboolean started = g_desktop_app_info_launch_uris_as_manager(
        d_->info, list, nullptr, G_SPAWN_SEARCH_PATH, dir.isEmpty() ? nullptr : enterDirectory,
        dir.isEmpty() ? nullptr : const_cast<char*>(dir.constData()), nullptr, nullptr, &error);
    g_list_free(list);
    if (!started)
        return Status::failure(QStringLiteral("Das Programm %1 konnte nicht gestartet werden").arg(name()) +
                               platform::systemDetail(errorText(error)));
    return Status::success();
}

}  // namespace platform::xdg
