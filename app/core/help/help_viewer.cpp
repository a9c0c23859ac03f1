/*
 * Opens help windows on request and steers them to a topic, the contents, the index or a looked-up
 * keyword. The HtmlHelpViewer methods turn their arguments into a target, a command and data, and
 * CallHtmlHelp resolves the file, fetches or creates the window, carries out the command and
 * brings the window up. Windows are kept in a process-wide map by file and window type, so a
 * repeated request reuses the open one. A second shared set names the types without a navigation
 * pane; a type has to be in it before its window is created, since the pane is decided at
 * construction.
 */
#include "app/core/help/help_viewer.h"

#include "app/core/help/help_viewer_window.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"

#include <QMap>
#include <QSet>

namespace marovelion {

namespace {

HtmlHelpObserver& observer() {
    static HtmlHelpObserver instance;
    return instance;
}

// Window types that show the page alone; every other one has the navigation pane.
QSet<QString>& smallTypes() {
    // Names are stored in lower case, and lookups must lower them too.
    static QSet<QString> types;
    return types;
}

// QPointer turns null when its window is destroyed, so a stale entry reads as no window and
// helpWindow replaces it.
QMap<QString, QPointer<HtmlHelpWindow>>& windows() {
    static QMap<QString, QPointer<HtmlHelpWindow>> map;
    return map;
}

HtmlHelpWindow* helpWindow(const QString& nativeFile, const QString& windowType, QWidget* owner) {
    // The window type is compared without case, the file path as it stands: types "Main" and
    // "main" share one window.
    const QString key = nativeFile + u'|' + windowType.toLower();
    if (HtmlHelpWindow* open = windows().value(key)) return open;
    std::shared_ptr<HelpSource> source = HelpSource::open(nativeFile);
    if (!source) return nullptr;
    auto* window =
        new HtmlHelpWindow(std::move(source), windowType, !smallTypes().contains(windowType.toLower()), owner);
    windows().insert(key, window);
    return window;
}

// The help comes up above the window it was asked from: above one that stays on top (the
// designation server's symbol library) only while it stays on top itself, and within reach of a
// modal one, whose loop would otherwise keep the help's input from it, by becoming its own window.
void comeUpAbove(HtmlHelpWindow* help, QWidget* asker) {
    // Without an asker both flags are false, so the help also loses a stay-on-top hint left from
    // an earlier call.
    const bool onTop = asker && asker->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const bool modal = asker && asker != help && asker->windowModality() != Qt::NonModal;
    // The flags are passed along because setParent without them would turn the help into a child
    // widget embedded in the asker. A widget cannot be its own parent, hence the check against
    // help above.
    if (modal && help->parentWidget() != asker) help->setParent(asker, help->windowFlags());
    if (help->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
        help->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);  // hides it; the caller shows it again
}

// Data of another kind counts as empty text, which callers treat as no topic or keyword given.
QString text(const HtmlHelpData& data) {
    if (const auto* s = std::get_if<QString>(&data)) return *s;
    return {};
}

}  // namespace

void SetHtmlHelpObserver(HtmlHelpObserver o) { observer() = std::move(o); }

QWidget* CallHtmlHelp(QWidget* window, const QString& target, int command, const HtmlHelpData& data) {
    // The observer is told before anything is resolved, so it also hears of calls that end in
    // nullptr.
    if (observer()) observer()(target, command, data);
    QString file = target;
    QString windowType;
    // "HILFE.chm>main" splits into the file "HILFE.chm" and the type "main". Without a '>' the
    // type stays empty.
    if (const qsizetype gt = target.lastIndexOf(u'>'); gt >= 0) {
        file = target.left(gt);
        windowType = target.mid(gt + 1);
    }
    const auto* link = std::get_if<HH_AKLINK>(&data);
    // A lookup names its window in the link, which overrides a type given in the target.
    if (link) windowType = link->pszWindow;
    const auto native = platform::fs::nativePath(file.trimmed());
    if (!native.ok() || !HelpSource::exists(native.value())) return nullptr;

    HtmlHelpWindow* help = helpWindow(native.value(), windowType, window);
    if (!help) return nullptr;
    switch (command) {
    case HH_DISPLAY_TOPIC: {
        const QString topic = text(data);
        help->showPage(topic.isEmpty() ? help->source().defaultPage() : topic);
        break;
    }
    case HH_DISPLAY_TOC:
        help->showContents();
        // A page already open stays; the default page only fills an empty window. The index
        // commands below do the same.
        if (help->currentPage().isEmpty()) help->showPage(help->source().defaultPage());
        break;
    case HH_DISPLAY_INDEX:
        help->showIndex(text(data));
        if (help->currentPage().isEmpty()) help->showPage(help->source().defaultPage());
        break;
    case HH_HELP_CONTEXT: {
        const int* number = std::get_if<int>(&data);
        const QString page = number ? help->source().contextPage(*number) : QString();
        // A number without a page is handed on as a fragment such as "#12", or "#0" when the data
        // holds no number.
        if (page.isEmpty())
            help->showPage(QStringLiteral("#%1").arg(number ? *number : 0));
        else
            help->showPage(page);
        break;
    }
    case HH_KEYWORD_LOOKUP:
    case HH_ALINK_LOOKUP: {
        if (!link) return nullptr;
        const QStringList pages = command == HH_KEYWORD_LOOKUP ? help->source().keywordPages(link->pszKeywords)
                                                               : help->source().alinkPages(link->pszKeywords);
        // One hit is shown at once and several are offered as a choice. With none, the link
        // decides between opening the index and a message box, after which nothing is brought up.
        if (pages.size() == 1) {
            help->showPage(pages.first());
        } else if (pages.size() > 1) {
            help->showChoice(link->pszKeywords, pages);
        } else if (link->fIndexOnFail) {
            // The index lives in the window with the navigation pane.
            if (smallTypes().contains(windowType.toLower())) {
                help = helpWindow(native.value(), QString(), window);
                if (!help) return nullptr;
            }
            // Of several keywords only the first is looked up in the index: "Dach;Wand" gives
            // "Dach".
            help->showIndex(link->pszKeywords.section(u';', 0, 0));
            if (help->currentPage().isEmpty()) help->showPage(help->source().defaultPage());
        } else {
            platform::gui::ModalSeam::instance().messageBox(window, link->pszMsgTitle, link->pszMsgText,
                                                            platform::gui::MB_OK);
            return nullptr;
        }
        break;
    }
    default: return nullptr;
    }
    // This has to come before show(), because changing the parent or the window flags hides the
    // window. The asker may be a control inside a form, so its top-level window is used.
    comeUpAbove(help, window ? window->window() : nullptr);
    help->show();
    help->raise();
    return help;
}

// Both pane names are stored with a leading '>', the separator CallHtmlHelp splits at; code that
// needs the bare name strips it with mid(1).
HtmlHelpViewer::HtmlHelpViewer(QWidget* owner, const QString& chmFile, const QString& chmPath, const QString& htmlPath,
                               const QString& fullPane, const QString& singlePane)
    : ownerWindow_(owner ? owner->window() : nullptr),
      owner_(owner),
      chmFile_(chmFile),
      fullPane_(u'>' + fullPane),
      singlePane_(u'>' + singlePane),
      htmlPath_(htmlPath),
      chmPath_(chmPath) {
    smallTypes().insert(singlePane.toLower());
}

// A null topic sends no data and so leads to the default page, while an empty but non-null one
// still sends htmlPath_.
QWidget* HtmlHelpViewer::DISPLAYTOPIC(const QString& topic) {
    return CallHtmlHelp(ownerWindow_, mainTarget(), HH_DISPLAY_TOPIC,
                        topic.isNull() ? HtmlHelpData{} : HtmlHelpData{htmlPath_ + topic});
}

QWidget* HtmlHelpViewer::DISPLAYTOPICMESSAGE(const QString& topic) {
    smallTypes().insert(singlePane_.mid(1).toLower());
    return CallHtmlHelp(ownerWindow_, smallTarget(), HH_DISPLAY_TOPIC,
                        topic.isNull() ? HtmlHelpData{} : HtmlHelpData{htmlPath_ + topic});
}

QWidget* HtmlHelpViewer::DISPLAYTOC() { return CallHtmlHelp(ownerWindow_, mainTarget(), HH_DISPLAY_TOC, {}); }
QWidget* HtmlHelpViewer::DISPLAYINDEX() { return CallHtmlHelp(ownerWindow_, mainTarget(), HH_DISPLAY_INDEX, {}); }
QWidget* HtmlHelpViewer::CONTEXTFROMINDEX(const QString& keyword) {
    return CallHtmlHelp(ownerWindow_, mainTarget(), HH_DISPLAY_INDEX, HtmlHelpData{keyword});
}
QWidget* HtmlHelpViewer::CONTEXTFROMID(int id) {
    return CallHtmlHelp(ownerWindow_, mainTarget(), HH_HELP_CONTEXT, HtmlHelpData{id});
}
QWidget* HtmlHelpViewer::CONTEXTFROMIDMSG(int id) {
    smallTypes().insert(singlePane_.mid(1).toLower());
    return CallHtmlHelp(ownerWindow_, smallTarget(), HH_HELP_CONTEXT, HtmlHelpData{id});
}

// Sends a keyword or ALink search. withError chooses what happens when nothing is found: a message
// with the texts set here, or else the index. The window type travels in the link.
QWidget* HtmlHelpViewer::lookup(int command, const QString& keys, bool small, bool withError) {
    HH_AKLINK link;
    link.pszKeywords = keys;
    link.pszWindow = (small ? singlePane_ : fullPane_).mid(1);
    if (small) smallTypes().insert(link.pszWindow.toLower());
    link.fIndexOnFail = !withError;
    if (withError) {
        if (command == HH_KEYWORD_LOOKUP) {
            link.pszMsgText = QStringLiteral("There is some mistake in this Keyword ") + keys;
            link.pszMsgTitle = QStringLiteral("Keyword not found");
        } else {
            link.pszMsgText = QStringLiteral("There is some mistake in this ALink name: ") + keys;
            link.pszMsgTitle = QStringLiteral("ALink search : Not found");
        }
    }
    return CallHtmlHelp(ownerWindow_, plainTarget(), command, HtmlHelpData{link});
}

// In these eight names, MSG selects the small window and ERR the message instead of the index.
QWidget* HtmlHelpViewer::CONTEXTFROMKEYWORD(const QString& k) { return lookup(HH_KEYWORD_LOOKUP, k, false, false); }
QWidget* HtmlHelpViewer::CONTEXTFROMKEYWORDMSG(const QString& k) { return lookup(HH_KEYWORD_LOOKUP, k, true, false); }
QWidget* HtmlHelpViewer::CONTEXTFROMKEYWORDERR(const QString& k) { return lookup(HH_KEYWORD_LOOKUP, k, false, true); }
QWidget* HtmlHelpViewer::CONTEXTFROMKEYWORDERRMSG(const QString& k) { return lookup(HH_KEYWORD_LOOKUP, k, true, true); }
QWidget* HtmlHelpViewer::CONTEXTFROMALINK(const QString& n) { return lookup(HH_ALINK_LOOKUP, n, false, false); }
QWidget* HtmlHelpViewer::CONTEXTFROMALINKMSG(const QString& n) { return lookup(HH_ALINK_LOOKUP, n, true, false); }
QWidget* HtmlHelpViewer::CONTEXTFROMALINKERR(const QString& n) { return lookup(HH_ALINK_LOOKUP, n, false, true); }
QWidget* HtmlHelpViewer::CONTEXTFROMALINKERRMSG(const QString& n) { return lookup(HH_ALINK_LOOKUP, n, true, true); }

// Dispatches a request made of a three-character prefix, in either case, and an argument: "id_12"
// opens context 12. Requests with nothing after the prefix, or with an unknown one, do nothing.
void HtmlHelpViewer::HHREQUEST(const QString& request, bool smallWindow) {
    if (request.size() < 4) return;
    const QString prefix = request.left(3).toUpper();
    const QString rest = request.mid(3);
    if (prefix == u"AL_") {
        // The small window reports a failed search in a message, while the full one falls back to
        // the index; KL_ follows the same rule.
        smallWindow ? CONTEXTFROMALINKERRMSG(rest) : CONTEXTFROMALINK(rest);
    } else if (prefix == u"KL_") {
        smallWindow ? CONTEXTFROMKEYWORDERRMSG(rest) : CONTEXTFROMKEYWORD(rest);
    } else if (prefix == u"ID_") {
        // The leading number of the rest; 0 when it does not begin with one.
        qsizetype end = 0;
        const QString trimmed = rest.trimmed();
        if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+')) ++end;
        while (end < trimmed.size() && trimmed[end].isDigit()) ++end;
        // "12abc" gives 12 and "-3" gives -3; a lone sign or a number too large for int gives 0,
        // as toInt does on failure.
        const int number = trimmed.left(end).toInt();
        smallWindow ? CONTEXTFROMIDMSG(number) : CONTEXTFROMID(number);
    } else if (prefix == u"FI_") {
        smallWindow ? DISPLAYTOPICMESSAGE(rest) : DISPLAYTOPIC(rest);
    }
}

}  // namespace marovelion
