// The window that shows the pages of one help file in one window type.
//
// The main window type has the navigation pane (contents and index) beside the page; the
// small one shows the page alone. Links inside the help file stay in the window; links to
// addresses and outside files go to the desktop's opener.
#pragma once

#include "app/core/help/help_viewer_source.h"

#include <QTextBrowser>
#include <QWidget>

#include <memory>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTreeWidget;

namespace marovelion {

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    HelpBrowser(const HelpSource* source, QWidget* parent);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    const HelpSource* source_;
};

class HtmlHelpWindow : public QWidget {
    Q_OBJECT
public:
    HtmlHelpWindow(std::shared_ptr<HelpSource> source, const QString& windowType, bool navigation, QWidget* owner);

    // Shows a page (a stored name or one to look up); a missing page shows a notice page.
    // Answers whether the page exists.
    bool showPage(const QString& page);
    void showContents();
    // The index, positioned at the first keyword starting with `keyword`.
    void showIndex(const QString& keyword = {});
    // A choice of pages for a look-up with several results ("Gefundene Themen").
    void showChoice(const QString& what, const QStringList& pages);

    QString currentPage() const { return current_; }
    QString windowType() const { return windowType_; }
    int navigationTab() const;  // 0 contents, 1 index, -1 none
    HelpBrowser* browser() const { return browser_; }
    const HelpSource& source() const { return *source_; }

private:
    void followLink(const QUrl& url);

    std::shared_ptr<HelpSource> source_;
    QString windowType_;
    QString current_;
    HelpBrowser* browser_ = nullptr;
    QTabWidget* navigation_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QLineEdit* indexSearch_ = nullptr;
    QListWidget* index_ = nullptr;
};

}  // namespace marovelion
