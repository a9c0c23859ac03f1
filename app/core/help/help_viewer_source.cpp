/*
 * Turns a help file, compiled or as a folder, into one set of lists and answers page look-ups from
 * them. HelpSource::open() picks the kind; that kind's constructor collects and sorts the stored
 * names and then calls load(), which reads the contents, index and context files through the
 * kind's own read(). The lists do not change after that. Look-ups return stored names, the
 * spelling read() needs, and page bytes are fetched anew on each read(). Failures show as a null
 * source, an empty name or empty bytes.
 */
#include "app/core/help/help_viewer_source.h"

#include "app/core/help/chm_preflight.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <chm_lib.h>

#include <algorithm>

namespace marovelion {

namespace {

QString decode(const QByteArray& bytes) {
    // Help pages of this system are UTF-8 or say so; older compiled help is Windows-1252.
    const QString utf8 = QString::fromUtf8(bytes);
    // Bytes that are no valid UTF-8 turn into replacement characters; the text is then built again
    // with each byte as the code point of the same value, so a lone 0xFC becomes U+00FC.
    if (!utf8.contains(QChar::ReplacementCharacter)) return utf8;
    QString latin;
    latin.reserve(bytes.size());
    for (const char c : bytes) latin += QChar(static_cast<unsigned char>(c));
    return latin;
}

QString unescape(QString text) {
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // The ampersand goes last: "&amp;lt;" has to end as the text "&lt;", and replacing it first
    // would give "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// The pattern of one attribute's value, quoted either way or bare. Compiled once a name: a
// contents file holds thousands of tags.
QRegularExpression attributePattern(const QString& name) {
    return QRegularExpression(name + QStringLiteral("\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                              QRegularExpression::CaseInsensitiveOption);
}

QString attribute(const QString& tag, const QRegularExpression& pattern) {
    const auto m = pattern.match(tag);
    if (!m.hasMatch()) return {};
    // A group that took no part in the match starts at -1, while value="" starts at a real
    // position, so testing the start tells an empty value from an unused group.
    for (int i = 1; i <= 3; ++i)
        if (m.capturedStart(i) >= 0) return unescape(m.captured(i));
    return {};
}

class FolderSource : public HelpSource {
public:
    // load() runs here and not in the base constructor because it calls the virtual read(), which
    // reaches this class's version only once the base part is built. names_ has to be filled
    // before.
    explicit FolderSource(QString folder) : folder_(std::move(folder)) {
        QDirIterator it(folder_, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) names_ << QDir(folder_).relativeFilePath(it.next());
        names_.sort();
        load();
    }
    QByteArray read(const QString& storedName) const override {
        // Only names the scan listed are read, in their exact letter case; "../x.htm" gives empty
        // bytes.
        if (!names_.contains(storedName)) return {};
        QFile f(folder_ + u'/' + storedName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QString folder_;
};

// The largest page, image or style sheet a compiled help file gives: far above any real one, and an
// object that claims more is refused rather than read in part.
constexpr qint64 kMaxChmObject = 16 * 1024 * 1024;

class ChmSource : public HelpSource {
public:
    static std::unique_ptr<ChmSource> open(const QString& path) {
        if (!chmlibMayOpen(path)) return nullptr;
        chmFile* file = chm_open(QFile::encodeName(path).constData());
        if (!file) return nullptr;
        return std::unique_ptr<ChmSource>(new ChmSource(file, QFileInfo(path).size()));
    }
    ~ChmSource() override { chm_close(file_); }
    // The length of an object is what the file's directory declares, which a damaged or made-up file sets
    // to anything: an uncompressed object is no longer than the file, and the bytes are read in steps, so
    // that what is allocated is what the object really gives, never what it claims.
    QByteArray read(const QString& storedName) const override {
        chmUnitInfo info;
        const QByteArray path = "/" + storedName.toUtf8();
        if (chm_resolve_object(file_, path.constData(), &info) != CHM_RESOLVE_SUCCESS) return {};
        if (info.space == CHM_COMPRESSED && !compressed_) return {};
        LONGUINT64 length = info.length;
        if (info.space == CHM_UNCOMPRESSED) length = std::min<LONGUINT64>(length, LONGUINT64(fileSize_));
        // Tested after the cut to the file size: an uncompressed object that claims 4 GB in a 1 MB
        // file goes on as 1 MB, a compressed one that claims 4 GB is refused.
        if (length > LONGUINT64(kMaxChmObject)) return {};
        constexpr qsizetype kStep = 64 * 1024;
        QByteArray bytes;
        while (LONGUINT64(bytes.size()) < length) {
            const qsizetype at = bytes.size();
            const qsizetype step = qsizetype(std::min<LONGUINT64>(kStep, length - LONGUINT64(at)));
            bytes.resize(at + step);
            const LONGINT64 got = chm_retrieve_object(file_, &info, reinterpret_cast<unsigned char*>(bytes.data() + at),
                                                      LONGUINT64(at), step);
            // Cuts the buffer back to what arrived, an error counting as nothing. A short step
            // must end the loop, which would otherwise ask for the same bytes for ever; what came
            // before it is still returned.
            bytes.truncate(at + (got > 0 ? qsizetype(got) : 0));
            if (got < step) break;
        }
        return bytes;
    }

private:
    ChmSource(chmFile* file, qint64 fileSize)
        : file_(file), fileSize_(fileSize), compressed_(chmlibMayDecompress(file)) {
        chm_enumerate(file_, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collect, this);
        names_.sort();
        load();
    }
    // The leading "/" goes so that both kinds of source use the same form of name. Names that then
    // begin with "#" or "$", such as "#SYSTEM", are internal objects of the format and stay out of
    // the page list.
    static int collect(chmFile*, chmUnitInfo* info, void* context) {
        QString name = QString::fromUtf8(info->path);
        if (name.startsWith(u'/')) name.remove(0, 1);
        if (!name.isEmpty() && !name.startsWith(u'#') && !name.startsWith(u'$'))
            static_cast<ChmSource*>(context)->names_ << name;
        return CHM_ENUMERATOR_CONTINUE;
    }
    chmFile* file_;
    qint64 fileSize_;
    bool compressed_;
};

}  // namespace

// Walks the tags in file order and finishes one entry at each end of a sitemap object; an object
// without a name adds nothing. An entry keeps its first page, the keyword record all of them.
// `keywords` may be null.
std::vector<HelpContentsEntry> ParseSitemap(const QString& html, std::vector<HelpKeyword>* keywords) {
    std::vector<HelpContentsEntry> entries;
    static const QRegularExpression tags(QStringLiteral("<(/?)(ul|object|param)\\b([^>]*)>"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression typeAttribute = attributePattern(QStringLiteral("type"));
    static const QRegularExpression nameAttribute = attributePattern(QStringLiteral("name"));
    static const QRegularExpression valueAttribute = attributePattern(QStringLiteral("value"));
    int depth = 0;
    bool inObject = false;
    HelpContentsEntry entry;
    QStringList pages;
    for (auto it = tags.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString tag = m.captured(2).toLower();
        if (tag == u"ul") {
            depth += closing ? -1 : 1;
        } else if (tag == u"object" && !closing) {
            inObject =
                attribute(m.captured(3), typeAttribute).compare(QStringLiteral("text/sitemap"), Qt::CaseInsensitive) ==
                0;
            // An object in the outermost list has depth 1 and so level 0, one list deeper level 1.
            // The lower bound holds the level at 0 when an object stands outside any list.
            entry = {std::max(0, depth - 1), {}, {}};
            pages.clear();
        } else if (tag == u"object" && closing && inObject) {
            inObject = false;
            if (!pages.isEmpty()) entry.page = pages.first();
            if (!entry.name.isEmpty()) {
                entries.push_back(entry);
                if (keywords) keywords->push_back({entry.name, pages});
            }
        } else if (tag == u"param" && inObject) {
            const QString name = attribute(m.captured(3), nameAttribute).toLower();
            const QString value = attribute(m.captured(3), valueAttribute);
            if (name == u"name" && entry.name.isEmpty())
                entry.name = value;
            else if (name == u"local")
                pages << value;
        }
    }
    return entries;
}

QString HelpSource::htmlFolderFor(const QString& nativeFile) {
    const QFileInfo info(nativeFile);
    return info.absolutePath() + u'/' + info.completeBaseName();
}

bool HelpSource::exists(const QString& nativeFile) {
    return QFileInfo(nativeFile).isFile() || QFileInfo(htmlFolderFor(nativeFile)).isDir();
}

std::unique_ptr<HelpSource> HelpSource::open(const QString& nativeFile) {
    if (QFileInfo(nativeFile).isFile()) {
        if (auto chm = ChmSource::open(nativeFile)) return chm;
        // No fall back to the folder: a file that is present but refused gives null even if the
        // HTML form lies beside it.
        return nullptr;
    }
    const QString folder = htmlFolderFor(nativeFile);
    if (QFileInfo(folder).isDir()) return std::make_unique<FolderSource>(folder);
    return nullptr;
}

QString HelpSource::find(const QString& page) const {
    QString wanted = page;
    // "\Sub\Page.htm#top" becomes "Sub/Page.htm" and is compared with whole stored names, folder
    // included. A bare "#top" leaves nothing and finds no page.
    wanted.replace(u'\\', u'/');
    while (wanted.startsWith(u'/')) wanted.remove(0, 1);
    const qsizetype hash = wanted.indexOf(u'#');
    if (hash >= 0) wanted.truncate(hash);
    for (const QString& name : names_)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) return name;
    return {};
}

void HelpSource::load() {
    for (const QString& name : names_) {
        // The first file in sorted order that yields entries is taken; an empty or unreadable one
        // lets the next be tried.
        if (name.endsWith(QStringLiteral(".hhc"), Qt::CaseInsensitive) && contents_.empty())
            contents_ = ParseSitemap(decode(read(name)), nullptr);
        else if (name.endsWith(QStringLiteral(".hhk"), Qt::CaseInsensitive) && keywords_.empty())
            ParseSitemap(decode(read(name)), &keywords_);
        else if (name.compare(QStringLiteral("context.txt"), Qt::CaseInsensitive) == 0) {
            for (const QString& line : decode(read(name)).split(u'\n')) {
                // Without "=" the position is -1 and the line is dropped, as is one whose left
                // side is no number. Trimming also removes the "\r" of Windows line ends: "12 =
                // a.htm" gives 12 and "a.htm".
                const qsizetype eq = line.indexOf(u'=');
                bool ok = false;
                const int number = line.left(eq).trimmed().toInt(&ok);
                if (eq > 0 && ok) contexts_.emplace_back(number, line.mid(eq + 1).trimmed());
            }
        }
    }
    std::sort(keywords_.begin(), keywords_.end(), [](const HelpKeyword& a, const HelpKeyword& b) {
        return a.keyword.compare(b.keyword, Qt::CaseInsensitive) < 0;
    });
    for (const HelpContentsEntry& e : contents_)
        if (e.level == 0 && !e.name.isEmpty()) {
            title_ = e.name;
            break;
        }
}

// Tries the usual start names, then the first contents entry whose page is stored, then the first
// HTML page in sorted order. Headings drop out because find() answers an empty page with an empty
// name.
QString HelpSource::defaultPage() const {
    for (const char* candidate : {"index.htm", "index.html", "default.htm", "default.html"})
        if (QString name = find(QString::fromLatin1(candidate)); !name.isEmpty()) return name;
    for (const HelpContentsEntry& e : contents_)
        if (QString name = find(e.page); !name.isEmpty()) return name;
    for (const QString& name : names_)
        if (name.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive) ||
            name.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive))
            return name;
    return {};
}

// The first line for a number decides: if its page is missing the answer is empty, and a later
// line with that number is not tried.
QString HelpSource::contextPage(int number) const {
    for (const auto& [n, page] : contexts_)
        if (n == number) return find(page);
    return {};
}

// Pages come in the order of the wanted keywords, each listed once even if two keywords share it;
// targets that are not stored are left out.
QStringList HelpSource::keywordPages(const QString& keywords) const {
    QStringList pages;
    for (const QString& wanted : keywords.split(u';', Qt::SkipEmptyParts))
        for (const HelpKeyword& k : keywords_)
            if (k.keyword.compare(wanted.trimmed(), Qt::CaseInsensitive) == 0)
                for (const QString& p : k.pages)
                    if (QString name = find(p); !name.isEmpty() && !pages.contains(name)) pages << name;
    return pages;
}

QStringList HelpSource::alinkPages(const QString& names) const {
    static const QRegularExpression alink(
        QStringLiteral("<param\\s+name\\s*=\\s*\"ALink Name\"\\s+value\\s*=\\s*\"([^\"]*)\""),
        QRegularExpression::CaseInsensitiveOption);
    QStringList wanted;
    for (const QString& n : names.split(u';', Qt::SkipEmptyParts)) wanted << n.trimmed().toLower();
    QStringList pages;
    for (const QString& name : names_) {
        if (!name.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive) &&
            !name.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive))
            continue;
        for (auto it = alink.globalMatch(decode(read(name))); it.hasNext();) {
            // Unescaped before the split because an entity such as "&quot;" itself holds a ";" and
            // would be cut in two.
            const QStringList declared = unescape(it.next().captured(1)).split(u';', Qt::SkipEmptyParts);
            for (const QString& d : declared)
                if (wanted.contains(d.trimmed().toLower()) && !pages.contains(name)) pages << name;
        }
    }
    return pages;
}

}  // namespace marovelion
