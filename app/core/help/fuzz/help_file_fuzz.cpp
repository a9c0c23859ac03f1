// libFuzzer target: the help viewer's reading of a help file, which can come from anywhere.
//
// An input that starts like a compiled help file ("ITSF") is one, read through chmlib; any
// other input is the HTML form, a folder of pages: its parts, separated by NUL bytes, are the
// start page, the contents (.hhc), the index (.hhk), the context numbers, a style sheet and a
// second page. Whatever the bytes, the source opens or refuses, gives its contents, keywords,
// context numbers and ALink pages as names it holds, and its start page is shown in the
// viewer's browser, with the resources the page asks for read from the help file.
//
// The seeds are the shipped help in both forms: its HTML folders, and compiled help files made
// from them with chmcmd (Free Pascal's help compiler).
#include "app/core/help/help_viewer_source.h"
#include "app/core/help/help_viewer_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

QString gDir;

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) &&
           file.write(bytes) == bytes.size();
}

const char* const kParts[] = {"index.htm", "contents.hhc", "index.hhk", "context.txt", "hilfe.css", "seite.htm"};
constexpr qsizetype kPartCount = qsizetype(std::size(kParts));

// Lays out an input as the help file or its HTML folder, over what the input before left: only
// what this one does not overwrite is removed.
void layOut(const QByteArray& bytes, const QString& file, const QString& folder) {
    static bool chmLeft = false;
    static qsizetype partsLeft = 0;
    if (bytes.startsWith("ITSF")) {
        if (partsLeft > 0) QDir(folder).removeRecursively();
        partsLeft = 0;
        if (!write(file, bytes)) std::abort();
        chmLeft = true;
        return;
    }
    if (chmLeft) QFile::remove(file);
    chmLeft = false;
    if (partsLeft == 0 && !QDir().mkpath(folder)) std::abort();
    const QList<QByteArray> parts = bytes.split('\0');
    const qsizetype count = std::min(parts.size(), kPartCount);
    for (qsizetype i = 0; i < count; ++i)
        if (!write(folder + u'/' + QLatin1String(kParts[i]), parts[i])) std::abort();
    for (qsizetype i = count; i < partsLeft; ++i) QFile::remove(folder + u'/' + QLatin1String(kParts[i]));
    partsLeft = count;
}

// Whether `stored` is what find() may answer for `asked`: one of the source's names, equal to
// the asked name without case, leading slashes and fragment.
void checkFound(const marovelion::HelpSource& source, const QString& asked, const QString& stored) {
    if (stored.isEmpty()) return;
    if (source.find(stored) != stored) std::abort();
    QString plain = asked;
    plain.replace(u'\\', u'/');
    while (plain.startsWith(u'/')) plain.remove(0, 1);
    if (const qsizetype hash = plain.indexOf(u'#'); hash >= 0) plain.truncate(hash);
    if (stored.compare(plain, Qt::CaseInsensitive) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/kv-help-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/kv-help-fuzz-XXXXXX"));
    gDir = dir.path();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256 * 1024) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString file = gDir + QStringLiteral("/HILFE.chm");
    const QString folder = marovelion::HelpSource::htmlFolderFor(file);
    layOut(bytes, file, folder);
    const std::shared_ptr<marovelion::HelpSource> source = marovelion::HelpSource::open(file);
    if (!source) return 0;

    for (const marovelion::HelpContentsEntry& entry : source->contents()) {
        if (entry.level < 0) std::abort();
        checkFound(*source, entry.page, source->find(entry.page));
    }
    int looked = 0;
    for (const marovelion::HelpKeyword& keyword : source->keywords()) {
        if (++looked > 8) break;
        for (const QString& page : source->keywordPages(keyword.keyword)) checkFound(*source, page, source->find(page));
    }
    for (const QString& page : source->alinkPages(QStringLiteral("Projekt;Massenmodell")))
        checkFound(*source, page, source->find(page));
    for (int number : {0, 1, 12, 20}) {
        const QString page = source->contextPage(number);
        checkFound(*source, page, page);
    }

    // The start page as the viewer shows it, with its images and style sheets.
    const QString start = source->defaultPage();
    checkFound(*source, start, start);
    if (!start.isEmpty()) {
        marovelion::HelpBrowser browser(source.get(), nullptr);
        QUrl url;
        url.setScheme(QStringLiteral("help"));
        url.setPath(u'/' + start);
        browser.setSource(url, QTextDocument::HtmlResource);
        (void)browser.toPlainText();
    }
    return 0;
}
