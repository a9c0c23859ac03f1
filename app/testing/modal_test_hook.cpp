/*
 * Turns the script file into a queue of answers and writes the requests that the script has
 * collected to the record file. fromEnvironment fills the script in the order of the lines, and
 * flush copies the requests that are not yet in the record. The count kept in Impl lets flush be
 * called at any time, since each call goes on where the last one stopped. The destructor and a
 * "hold" answer call it too.
 */
#include "app/testing/modal_test_hook.h"

#include "app/testing/widget_driver.h"
#include "platform/gui/modal_seam.h"

#include <QDialog>
#include <QEventLoop>

#include <QFile>
#include <QTextStream>

namespace marovelion {

using namespace marovelion;

namespace gui = platform::gui;

struct ModalTestHook::Impl {
    gui::ModalScript script;
    QString recordFile;
    // Number of requests already in the record file, and so the index of the next one to write.
    std::size_t written = 0;
};

ModalTestHook::ModalTestHook() : d_(std::make_unique<Impl>()) {}
// Flushes while d_ still exists. The destructor stands here because unique_ptr needs the complete
// Impl to delete it.
ModalTestHook::~ModalTestHook() { flush(); }

std::unique_ptr<ModalTestHook> ModalTestHook::fromEnvironment() {
    const QString scriptFile = qEnvironmentVariable("KORVALIN_MODAL_SCRIPT");
    const QString recordFile = qEnvironmentVariable("KORVALIN_MODAL_RECORD");
    // One variable is enough for a hook: with only the record file set, the script stays empty and
    // flush still writes.
    if (scriptFile.isEmpty() && recordFile.isEmpty()) return nullptr;
    std::unique_ptr<ModalTestHook> hook(new ModalTestHook);
    hook->d_->recordFile = recordFile;
    QFile f(scriptFile);
    if (!scriptFile.isEmpty() && f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.isEmpty() || line.startsWith(u'#')) continue;
            const QString word = line.section(u' ', 0, 0).toLower();
            // Keeps the blanks after the first one: "input two words" gives the word "input" and
            // the rest "two words".
            const QString rest = line.section(u' ', 1);
            // An unknown word adds no answer. "file C:\a.txt|2" yields that path and type 2,
            // without "|" the type is 1. "dialog set A x | click B" becomes the two actions "set A
            // x" and "click B".
            if (word == QLatin1String("button"))
                hook->d_->script.pushButton(rest.toInt());
            else if (word == QLatin1String("input"))
                hook->d_->script.push(gui::ModalAnswer::input(rest));
            else if (word == QLatin1String("file"))  // "file <Windows path>|<file type>"
                hook->d_->script.push(gui::ModalAnswer::file(
                    rest.section(u'|', 0, 0), rest.section(u'|', 1).isEmpty() ? 1 : rest.section(u'|', 1).toInt()));
            else if (word == QLatin1String("hold"))
                hook->d_->script.push(gui::ModalAnswer::button(gui::IDCANCEL, [self = hook.get()] {
                    // The test learns that the box is open, then it stays open as a person's
                    // would: its loop serves the calls that arrive until the program quits.
                    self->flush();
                    QEventLoop open;
                    open.exec();
                }));
            else if (word == QLatin1String("dialog"))
                hook->d_->script.pushDialog(
                    [actions = rest.split(QStringLiteral(" | "))](QDialog* d) { driveWidget(d, actions); });
        }
    }
    return hook;
}

namespace {

QString kindName(gui::ModalKind kind) {
    switch (kind) {
    case gui::ModalKind::MessageBox: return QStringLiteral("messagebox");
    case gui::ModalKind::OpenFile: return QStringLiteral("openfile");
    case gui::ModalKind::SaveFile: return QStringLiteral("savefile");
    case gui::ModalKind::Folder: return QStringLiteral("folder");
    case gui::ModalKind::Font: return QStringLiteral("font");
    case gui::ModalKind::Colour: return QStringLiteral("colour");
    case gui::ModalKind::Input: return QStringLiteral("input");
    case gui::ModalKind::Dialog: return QStringLiteral("dialog");
    case gui::ModalKind::Beep: return QStringLiteral("beep");
    case gui::ModalKind::Any: break;
    }
    return QStringLiteral("any");
}

QString escaped(QString text) {
    // The backslash goes first, or the ones added below would be doubled as well.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\r', QStringLiteral("\\r"));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\t', QStringLiteral("\\t"));
    return text;
}

}  // namespace

void ModalTestHook::flush() {
    const auto& requests = d_->script.requests();
    if (d_->recordFile.isEmpty() || d_->written >= requests.size()) return;
    QFile f(d_->recordFile);
    // A file that does not open leaves the count as it is, so the same requests are tried again at
    // the next flush.
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    QTextStream out(&f);
    // With 3 requests and a count of 1, this writes those at index 1 and 2 and ends with a count
    // of 3.
    for (; d_->written < requests.size(); ++d_->written) {
        const gui::ModalRequest& r = requests[d_->written];
        out << kindName(r.kind) << '\t' << escaped(r.caption) << '\t' << escaped(r.text) << '\t'
            << QString::number(r.style, 16) << '\t' << (r.hadOwner ? 1 : 0) << '\n';
    }
}

}  // namespace marovelion
