// HtmlHelpViewer: one help file, its topics, contents, index, context numbers and keyword and
// ALink look-ups, each in the help file's main window type or in a smaller second one.
//
// Every request goes through CallHtmlHelp(), the one point where help windows are opened: it
// takes the target "<help file path><help file name>[><window type>]" and a command number of
// the HTML Help API. The help windows are our own (help_viewer_window.h), one per help file
// and window type, reused by later calls; the help file is a compiled .chm (chmlib) or its
// HTML form (help_viewer_source.h). Paths are Windows paths, resolved through platform/fs.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <variant>

namespace marovelion {

enum HtmlHelpCommand : int {
    HH_DISPLAY_TOPIC = 0,
    HH_DISPLAY_TOC = 1,
    HH_DISPLAY_INDEX = 2,
    HH_KEYWORD_LOOKUP = 13,
    HH_HELP_CONTEXT = 15,
    HH_ALINK_LOOKUP = 19,
};

// The link record of keyword and ALink look-ups.
struct HH_AKLINK {
    int cbStruct = 32;
    bool fReserved = false;
    QString pszKeywords;  // ";"-separated
    QString pszUrl;
    QString pszMsgText;  // shown when nothing is found and fIndexOnFail is false
    QString pszMsgTitle;
    QString pszWindow;  // window type name, without ">"
    bool fIndexOnFail = true;
};

// None, a topic or keyword text, a context number, a link record.
using HtmlHelpData = std::variant<std::monostate, QString, int, HH_AKLINK>;

// Opens or reuses the help window of the target; answers it (null when the help file is not
// there or the command is unknown).
QWidget* CallHtmlHelp(QWidget* window, const QString& target, int command, const HtmlHelpData& data);

// Watches every CallHtmlHelp (tests).
using HtmlHelpObserver = std::function<void(const QString& target, int command, const HtmlHelpData& data)>;
void SetHtmlHelpObserver(HtmlHelpObserver observer);

class HtmlHelpViewer {
public:
    // Init: owner, help file name, help file path, topic path, main and small window type.
    HtmlHelpViewer(QWidget* owner, const QString& chmFile, const QString& chmPath, const QString& htmlPath,
                   const QString& fullPane, const QString& singlePane);

    void SETSCHMFILE(const QString& file) { chmFile_ = file; }
    void SETSCHMPATH(const QString& path = {}) {
        if (!path.isNull()) chmPath_ = path;
    }
    void SETSHTMLPATH(const QString& path) { htmlPath_ = path; }
    void SETSWINFULLPANE(const QString& name = {}) {
        if (!name.isNull()) fullPane_ = u'>' + name;
    }
    void SETSWINSINGLEPANE(const QString& name) { singlePane_ = u'>' + name; }

    // A null topic opens the help file's default topic.
    QWidget* DISPLAYTOPIC(const QString& topic = {});
    QWidget* DISPLAYTOPICMESSAGE(const QString& topic = {});
    QWidget* DISPLAYTOC();
    QWidget* DISPLAYINDEX();
    QWidget* CONTEXTFROMINDEX(const QString& keyword);
    QWidget* CONTEXTFROMID(int id);
    QWidget* CONTEXTFROMIDMSG(int id);
    QWidget* CONTEXTFROMKEYWORD(const QString& keywords);
    QWidget* CONTEXTFROMKEYWORDMSG(const QString& keywords);
    QWidget* CONTEXTFROMKEYWORDERR(const QString& keywords);
    QWidget* CONTEXTFROMKEYWORDERRMSG(const QString& keywords);
    QWidget* CONTEXTFROMALINK(const QString& names);
    QWidget* CONTEXTFROMALINKMSG(const QString& names);
    QWidget* CONTEXTFROMALINKERR(const QString& names);
    QWidget* CONTEXTFROMALINKERRMSG(const QString& names);

    // "AL_", "KL_", "ID_", "FI_" + argument (prefix in any letter case); others are ignored.
    void HHREQUEST(const QString& request, bool smallWindow = false);

    QString mainTarget() const { return chmPath_ + chmFile_ + fullPane_; }
    QString smallTarget() const { return chmPath_ + chmFile_ + singlePane_; }
    QString plainTarget() const { return chmPath_ + chmFile_; }
    QString topicPath() const { return htmlPath_; }

private:
    QWidget* lookup(int command, const QString& keys, bool small, bool withError);

    QWidget* ownerWindow_ = nullptr;  // taken once, at construction
    QPointer<QWidget> owner_;
    QString chmFile_;
    QString fullPane_;
    QString singlePane_;
    QString htmlPath_;
    QString chmPath_;
};

}  // namespace marovelion
