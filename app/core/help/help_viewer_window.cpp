#include "app/core/help/help_viewer_window.h"

#include "app/core/common/desktop_open.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace marovelion {

namespace {

QUrl pageUrl(const QString& storedName) {
    QUrl url;
    url.setScheme(QStringLiteral("help"));
    url.setPath(u'/' + storedName);
    return url;
}

}  // namespace

HelpBrowser::HelpBrowser(const HelpSource* source, QWidget* parent) : QTextBrowser(parent), source_(source) {
    setOpenLinks(false);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    if (name.scheme() == u"help" || name.scheme().isEmpty()) {
        const QString stored = source_->find(name.path());
        if (stored.isEmpty()) return {};
        const QByteArray bytes = source_->read(stored);
        if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
            return QString::fromUtf8(bytes);
        return bytes;
    }
    return {};
}

HtmlHelpWindow::HtmlHelpWindow(std::shared_ptr<HelpSource> source, const QString& windowType, bool navigation,
                               QWidget* owner)
    : QWidget(owner, Qt::Window), source_(std::move(source)), windowType_(windowType) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(source_->title().isEmpty() ? QStringLiteral("Hilfe") : source_->title());
    browser_ = new HelpBrowser(source_.get(), this);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HtmlHelpWindow::followLink);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!navigation) {
        layout->addWidget(browser_);
        resize(520, 420);
        return;
    }
    auto* splitter = new QSplitter(this);
    navigation_ = new QTabWidget(splitter);
    contents_ = new QTreeWidget(navigation_);
    contents_->setHeaderHidden(true);
    std::vector<QTreeWidgetItem*> parents;
    for (const HelpContentsEntry& e : source_->contents()) {
        parents.resize(static_cast<size_t>(e.level));
        auto* item =
            parents.empty() || !parents.back() ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.back());
        item->setText(0, e.name);
        item->setData(0, Qt::UserRole, e.page);
        parents.push_back(item);
    }
    contents_->expandAll();
    connect(contents_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (const QString page = item->data(0, Qt::UserRole).toString(); !page.isEmpty()) showPage(page);
    });
    connect(contents_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (const QString page = item->data(0, Qt::UserRole).toString(); !page.isEmpty()) showPage(page);
    });
    navigation_->addTab(contents_, QStringLiteral("Inhalt"));

    auto* indexPane = new QWidget(navigation_);
    auto* indexLayout = new QVBoxLayout(indexPane);
    indexSearch_ = new QLineEdit(indexPane);
    indexSearch_->setPlaceholderText(QStringLiteral("Suchbegriff eingeben"));
    index_ = new QListWidget(indexPane);
    for (const HelpKeyword& k : source_->keywords()) {
        auto* item = new QListWidgetItem(k.keyword, index_);
        item->setData(Qt::UserRole, k.pages);
    }
    indexLayout->addWidget(indexSearch_);
    indexLayout->addWidget(index_);
    connect(indexSearch_, &QLineEdit::textChanged, this, [this](const QString& text) {
        for (int i = 0; i < index_->count(); ++i)
            if (index_->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
                index_->setCurrentRow(i);
                break;
            }
    });
    connect(index_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QStringList pages = item->data(Qt::UserRole).toStringList();
        if (pages.size() == 1)
            showPage(pages.first());
        else if (!pages.isEmpty())
            showChoice(item->text(), pages);
    });
    navigation_->addTab(indexPane, QStringLiteral("Index"));
    splitter->addWidget(navigation_);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter);
    resize(860, 600);
}

bool HtmlHelpWindow::showPage(const QString& page) {
    const QString stored = source_->find(page);
    if (stored.isEmpty()) {
        current_.clear();
        browser_->setHtml(QStringLiteral("<h2>Die Seite kann nicht angezeigt werden</h2>"
                                         "<p>Das Thema <b>%1</b> ist in dieser Hilfedatei nicht vorhanden.</p>")
                              .arg(page.toHtmlEscaped()));
        return false;
    }
    current_ = stored;
    QUrl url = pageUrl(stored);
    if (const qsizetype hash = page.indexOf(u'#'); hash >= 0) url.setFragment(page.mid(hash + 1));
    browser_->setSource(url, QTextDocument::HtmlResource);
    return true;
}

void HtmlHelpWindow::showContents() {
    if (navigation_) navigation_->setCurrentIndex(0);
}

void HtmlHelpWindow::showIndex(const QString& keyword) {
    if (!navigation_) return;
    navigation_->setCurrentIndex(1);
    indexSearch_->setText(keyword);
    indexSearch_->setFocus();
}

void HtmlHelpWindow::showChoice(const QString& what, const QStringList& pages) {
    QString html = QStringLiteral("<h2>Gefundene Themen</h2><p>%1</p><ul>").arg(what.toHtmlEscaped());
    for (const QString& p : pages)
        html += QStringLiteral("<li><a href=\"%1\">%2</a></li>")
                    .arg(pageUrl(p).toString().toHtmlEscaped(), p.toHtmlEscaped());
    html += QStringLiteral("</ul>");
    current_.clear();
    browser_->setHtml(html);
}

int HtmlHelpWindow::navigationTab() const { return navigation_ ? navigation_->currentIndex() : -1; }

void HtmlHelpWindow::followLink(const QUrl& url) {
    if (url.scheme() == u"help" || url.isRelative()) {
        const QUrl resolved = browser_->source().resolved(url);
        QString page = resolved.path();
        if (resolved.hasFragment()) page += u'#' + resolved.fragment();
        showPage(page);
        return;
    }
    DesktopOpen(url.toString());
}

}  // namespace marovelion
