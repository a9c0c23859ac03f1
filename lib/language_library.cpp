#include "lib/language_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

bool unescape(const QString& raw, QString* out) {
    out->clear();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QChar c = raw[i];
        if (c != u'\\') {
            *out += c;
            continue;
        }
        if (++i >= raw.size()) return false;
        switch (raw[i].unicode()) {
        case 't': *out += u'\t'; break;
        case 'n': *out += u'\n'; break;
        case 'r': *out += u'\r'; break;
        case '\\': *out += u'\\'; break;
        default: return false;
        }
    }
    return true;
}

}  // namespace

QString LanguageLibrary::textFileName(const QString& libraryName) {
    const QString name = libraryName.trimmed();
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(u':') || name == u"." ||
        name == u"..")
        return {};
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.left(dot) : name) + QStringLiteral(".lang");
}

QString LanguageLibrary::programDirectory() {
    // The running program's file, whatever the current directory is.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

platform::Result<LanguageLibrary::Handle> LanguageLibrary::Load(const QString& libraryName) {
    return LoadFrom(programDirectory(), libraryName);
}

platform::Result<LanguageLibrary::Handle> LanguageLibrary::LoadFrom(const QString& directory,
                                                                    const QString& libraryName) {
    const QString fileName = textFileName(libraryName);
    if (fileName.isEmpty())
        return platform::Result<Handle>::failure(
            QStringLiteral("\u201E%1\u201C ist kein gültiger Name einer Sprachbibliothek.").arg(libraryName));
    QString path = QDir(directory).filePath(fileName);
    if (!QFileInfo::exists(path)) {
        const QStringList entries = QDir(directory).entryList(QDir::Files);
        for (const QString& e : entries) {
            if (e.compare(fileName, Qt::CaseInsensitive) == 0) {
                path = QDir(directory).filePath(e);
                break;
            }
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return platform::Result<Handle>::failure(
            QStringLiteral("Die Sprachbibliothek \u201E%1\u201C wurde nicht gefunden (%2).").arg(libraryName, path));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString content = utf8(f.readAll());
    if (utf8.hasError())
        return platform::Result<Handle>::failure(
            QStringLiteral("Die Sprachbibliothek \u201E%1\u201C ist kein gültiger UTF-8-Text.").arg(path));

    auto lib = std::make_shared<LanguageLibrary>();
    lib->path_ = path;
    const QStringList lines = content.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype tab = line.indexOf(u'\t');
        bool ok = false;
        const int number = tab > 0 ? line.left(tab).toInt(&ok) : 0;
        QString text;
        if (!ok || number < 0 || number > 65535 || !unescape(line.mid(tab + 1), &text) || lib->texts_.contains(number))
            return platform::Result<Handle>::failure(
                QStringLiteral("Die Sprachbibliothek \u201E%1\u201C ist fehlerhaft (Zeile %2).")
                    .arg(path, QString::number(i + 1)));
        lib->texts_.insert(number, text);
    }
    return Handle(lib);
}

std::optional<QString> LanguageLibrary::text(int number) const {
    auto it = texts_.constFind(number);
    if (it == texts_.constEnd()) return std::nullopt;
    return *it;
}

QString LanguageLibrary::text(int number, const QString& fallback) const { return text(number).value_or(fallback); }

QString LanguageText(const LanguageLibrary::Handle& library, int number, const QString& fallback) {
    return library ? library->text(number, fallback) : fallback;
}
