// The pages of one help file: a compiled help file (.chm, read through chmlib) or its HTML
// form, a folder of the help file's base name beside where the file would be (the form this
// system ships). Both give pages by name (letter case ignored), the table of contents
// (contents .hhc), the keyword index (.hhk), the ALink names the pages declare and, for the
// HTML form, the context numbers of "context.txt" (lines "<number>=<page>").
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace marovelion {

struct HelpContentsEntry {
    int level = 0;
    QString name;
    QString page;  // empty for a heading without a page
};

struct HelpKeyword {
    QString keyword;
    QStringList pages;
};

class HelpSource {
public:
    // `nativeFile` is the help file's path; the HTML form is looked for when it is no file.
    // Null when neither exists.
    static std::unique_ptr<HelpSource> open(const QString& nativeFile);
    // Whether open() would find something (a .chm file or the HTML folder).
    static bool exists(const QString& nativeFile);
    // The HTML folder that stands for a help file.
    static QString htmlFolderFor(const QString& nativeFile);

    virtual ~HelpSource() = default;

    // The stored name of a page ("3d_auto.htm" finds "3D_Auto.htm"), empty when missing.
    QString find(const QString& page) const;
    virtual QByteArray read(const QString& storedName) const = 0;

    QString defaultPage() const;
    const std::vector<HelpContentsEntry>& contents() const { return contents_; }
    const std::vector<HelpKeyword>& keywords() const { return keywords_; }
    // The page of a context number, empty when unmapped.
    QString contextPage(int number) const;
    // The pages that declare one of the ALink names (";"-separated).
    QStringList alinkPages(const QString& names) const;
    // The pages of one of the keywords (";"-separated), letter case ignored.
    QStringList keywordPages(const QString& keywords) const;
    QString title() const { return title_; }

protected:
    void load();         // after names_ is filled
    QStringList names_;  // every stored page name, without a leading "/"

private:
    std::vector<HelpContentsEntry> contents_;
    std::vector<HelpKeyword> keywords_;
    std::vector<std::pair<int, QString>> contexts_;
    QString title_;
};

// The entries of a sitemap file (.hhc or .hhk) with their nesting level.
std::vector<HelpContentsEntry> ParseSitemap(const QString& html, std::vector<HelpKeyword>* keywords);

}  // namespace marovelion
