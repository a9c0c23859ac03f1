/*
 * Answers modal requests either by running a real Qt dialog or from a queue of prepared answers.
 * The entry points ask scripted() which way to go; on the scripted way they describe the request
 * in a ModalRequest and hand it to take(), which picks the answer and records the request with the
 * active script. Fonts, colours, folders and input texts share choose(), while message boxes and
 * file dialogs have live functions of their own. runDialog() differs in that it runs the dialog's
 * event loop even when scripted. Paths are in Windows form outside and native only inside the Qt
 * dialogs.
 */
#include "platform/gui/modal_seam.h"

#include "platform/gui/class_name.h"
#include "platform/gui/file_dialog_columns.h"
#include "platform/gui/save_dialog_suffix.h"
#include "platform/gui/screenshots.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#if KV_HAVE_FS
#include "platform/fs/path_map.h"
#endif

namespace platform::gui {

namespace {

// Without KV_HAVE_FS, paths pass through unchanged here and in toNative(), so the two directions
// stay each other's counterpart.
QString toWindows(const QString& native) {
#if KV_HAVE_FS
    return platform::fs::windowsPath(native);
#else
    return native;
#endif
}

QString toNative(const QString& windows) {
#if KV_HAVE_FS
    if (windows.isEmpty()) return {};
    auto r = platform::fs::nativePath(windows);
    // A path that cannot be converted becomes empty, so the dialog opens without a given start
    // path instead of failing.
    return r ? r.value() : QString();
#else
    return windows;
#endif
}

bool kindMatches(ModalKind asked, ModalKind queued) {
    // An answer of kind Any fits every request but a beep, so a warning sound does not use up an
    // answer meant for a dialog.
    if (queued == ModalKind::Any) return asked != ModalKind::Beep;
    return asked == queued;
}

// What a request answers when nobody scripted it: the cancel answer.
ModalAnswer cancelAnswer(const ModalRequest& r) {
    ModalAnswer a;
    a.accept = false;
    if (r.kind == ModalKind::MessageBox) {
        // Box types without a cancel button need a code of their own: style 0x24 masked with 0x0F
        // gives 4, MB_YESNO, and so IDNO. The default covers the types that do have a cancel
        // button.
        switch (r.style & kButtonMask) {
        case MB_OK: a.code = IDOK; break;
        case MB_YESNO: a.code = IDNO; break;
        case MB_ABORTRETRYIGNORE: a.code = IDABORT; break;
        default: a.code = IDCANCEL; break;
        }
    } else {
        a.code = IDCANCEL;
    }
    return a;
}

bool offscreen() {
    return QGuiApplication::platformName() == QLatin1String("offscreen") ||
           qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen");
}

// The box belongs to its owner alone, which may go while the box is open (a client closes the
// window from inside the box's loop): the box is then gone with it and answers the cancel code.
int runMessageBox(QWidget* owner, const QString& caption, const QString& text, unsigned style) {
    // Allocated on the heap because a dying owner deletes its children; a box on the stack would
    // then be destroyed twice. The guard turns null in that case.
    QPointer<QMessageBox> guard(new QMessageBox(owner));
    QMessageBox& box = *guard;
    box.setWindowTitle(caption);
    box.setText(MessageTextAsShown(text));
    switch (style & kIconMask) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct B {
        const char* label;
        int code;
    };
    std::vector<B> buttons;
    switch (style & kButtonMask) {
    case MB_OKCANCEL: buttons = {{"OK", IDOK}, {"Abbrechen", IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{"&Abbrechen", IDABORT}, {"&Wiederholen", IDRETRY}, {"&Ignorieren", IDIGNORE}};
        break;
    case MB_YESNOCANCEL: buttons = {{"&Ja", IDYES}, {"&Nein", IDNO}, {"Abbrechen", IDCANCEL}}; break;
    case MB_YESNO: buttons = {{"&Ja", IDYES}, {"&Nein", IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{"&Wiederholen", IDRETRY}, {"Abbrechen", IDCANCEL}}; break;
    default: buttons = {{"OK", IDOK}}; break;
    }
    // Every button gets the same role, so the answer code comes from these pairs and not from Qt's
    // roles or the value of exec().
    std::vector<std::pair<QPushButton*, int>> made;
    for (const B& b : buttons)
        made.emplace_back(box.addButton(QString::fromUtf8(b.label), QMessageBox::AcceptRole), b.code);
    // Bits 8 to 11 hold the default button counted from 0: MB_YESNO with MB_DEFBUTTON2 is 0x104,
    // which gives 1, the "Nein" button. A number past the last button leaves the choice to Qt.
    const std::size_t def = ((style >> 8) & 0xF);
    if (def < made.size()) box.setDefaultButton(made[def].first);
    // Esc presses the last button, such as "Abbrechen". A Yes/No box gets no escape button, so the
    // person has to choose one of the two.
    if (buttons.size() == 1 || (style & kButtonMask) != MB_YESNO) box.setEscapeButton(made.back().first);
    if (style & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Delayed until the event loop of exec() runs, because the box is not on screen yet. With the
    // box as context, the timer is dropped if the box is destroyed first.
    if (style & MB_SETFOREGROUND)
        QTimer::singleShot(0, &box, [&box] {
            box.raise();
            box.activateWindow();
        });
    box.exec();
    const int cancelled = made.size() == 1 ? IDOK : IDCANCEL;
    // `box` and the button pointers dangle once the guard is null, so nothing may touch them
    // before this test.
    if (!guard) return cancelled;
    int answer = cancelled;
    // Compared before the box is deleted, since the buttons belong to it. If none of them was
    // clicked, the cancel code stands.
    for (auto& [button, code] : made)
        if (guard->clickedButton() == button) answer = code;
    delete guard.data();
    return answer;
}

// The parts every request has: what kind, whose, under which caption.
ModalRequest requestFrom(ModalKind kind, QWidget* owner, const QString& caption = {}) {
    ModalRequest r;
    r.kind = kind;
    r.owner = owner;
    r.hadOwner = owner != nullptr;
    r.caption = caption;
    return r;
}

FileDialogResult runFileDialog(ModalKind kind, QWidget* owner, const QString& caption, const QString& initialPath,
                               const std::vector<FileFilter>& filters, int filterIndex, bool multiple) {
    FileDialogResult result;
    // A cancelled dialog answers with the filter index it was given.
    result.filterIndex = filterIndex;
    // Its owner's alone, as a box is; gone with the owner, it was cancelled.
    QPointer<QFileDialog> guard(new QFileDialog(owner, caption, toNative(initialPath), QtFileFilter(filters)));
    QFileDialog& dialog = *guard;
    // Set before the other properties, as Qt asks for this option.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    showColumnsInDefaultLocale(dialog);
    if (kind == ModalKind::SaveFile) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    const QStringList names = dialog.nameFilters();
    if (kind == ModalKind::SaveFile) followTypeSuffix(dialog, filters, filterIndex);
    // The index counts from 1: with three filters, 2 selects names.at(1), while 0 or 4 leaves Qt's
    // own selection.
    if (filterIndex >= 1 && filterIndex <= names.size()) dialog.selectNameFilter(names.at(filterIndex - 1));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The owner took the dialog with it; `result` still says not accepted, and `dialog` must not
    // be used any more.
    if (!guard) return result;
    result.accepted = accepted;
    if (result.accepted) {
        for (const QString& f : dialog.selectedFiles()) result.files << toWindows(f);
        // Back to counting from 1: the second filter has position 1 and gives 2. A filter that is
        // not in the list gives 0.
        result.filterIndex = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    }
    delete guard.data();
    return result;
}

}  // namespace

ModalAnswer ModalAnswer::button(int code) {
    ModalAnswer a;
    a.kind = ModalKind::MessageBox;
    a.code = code;
    return a;
}
ModalAnswer ModalAnswer::button(int code, std::function<void()> meanwhile) {
    ModalAnswer a = button(code);
    // `meanwhile` must hold a callable, because it is called without a test. The dialog argument
    // is dropped, as a message box passes null for it.
    a.drive = [meanwhile = std::move(meanwhile)](QDialog*) { meanwhile(); };
    return a;
}
ModalAnswer ModalAnswer::input(QString text) {
    ModalAnswer a;
    a.kind = ModalKind::Input;
    a.text = std::move(text);
    return a;
}
// `accept` is what file dialogs and pickers look at, `code` is what a message box returns. For a
// dialog run by runDialog() the missing `drive` is enough to have it rejected.
ModalAnswer ModalAnswer::cancelled(ModalKind kind) {
    ModalAnswer a;
    a.kind = kind;
    a.accept = false;
    a.code = IDCANCEL;
    return a;
}
ModalAnswer ModalAnswer::folder(QString windowsPath) {
    ModalAnswer a;
    a.kind = ModalKind::Folder;
    a.text = std::move(windowsPath);
    return a;
}
// The path goes into `text` and `files` alike, so it can also answer a folder request, which reads
// only `text`. Because the kind is Any, a message box asked earlier would take this answer; push
// it in the order in which the requests come.
ModalAnswer ModalAnswer::file(QString windowsPath, int filterIndex) {
    ModalAnswer a;
    a.kind = ModalKind::Any;  // open or save
    a.text = windowsPath;
    a.files = QStringList{windowsPath};
    a.filterIndex = filterIndex;
    return a;
}
ModalAnswer ModalAnswer::dialog(std::function<void(QDialog*)> drive) {
    ModalAnswer a;
    a.kind = ModalKind::Dialog;
    a.drive = std::move(drive);
    return a;
}

ModalSeam& ModalSeam::instance() {
    static ModalSeam seam;
    return seam;
}

bool ModalSeam::scripted() const { return script_ != nullptr || offscreen(); }

// Searches from the front for the first answer whose kind fits and removes it; answers of other
// kinds before it stay queued. With input, button, input in the queue, a message box takes the
// second entry and leaves both inputs.
ModalAnswer ModalSeam::take(ModalRequest& request, bool* found) {
    *found = false;
    std::vector<ModalAnswer>* queue = script_ ? &script_->answers_ : &offscreenQueue_;
    ModalAnswer answer = cancelAnswer(request);
    for (auto it = queue->begin(); it != queue->end(); ++it) {
        if (kindMatches(request.kind, it->kind)) {
            // Copied before erase(), which destroys the element and invalidates the iterator; the
            // loop therefore ends right away.
            answer = *it;
            queue->erase(it);
            *found = true;
            break;
        }
    }
    // Set before the request is copied into the script's record, or the record would show it as
    // unanswered. Without a ModalScript nothing is recorded.
    request.answered = *found;
    if (script_) script_->requests_.push_back(request);
    return answer;
}

int ModalSeam::messageBox(QWidget* owner, const QString& caption, const QString& text, unsigned style) {
    if (!scripted()) return runMessageBox(owner, caption, text, style);
    ModalRequest r = requestFrom(ModalKind::MessageBox, owner, caption);
    r.text = text;
    r.style = style;
    bool found = false;
    // The answer has left the queue and the request is recorded before `drive` runs, so a request
    // made from inside `drive` gets the next answer and comes later in the record. The queued code
    // is returned as it is, without a comparison with the buttons in `style`.
    const ModalAnswer answer = take(r, &found);
    // What the person does elsewhere while the box is up, before pressing its button.
    if (answer.drive) answer.drive(nullptr);
    return answer.code;
}

FileDialogResult ModalSeam::openFile(QWidget* owner, const QString& caption, const QString& initialPath,
                                     const std::vector<FileFilter>& filters, int filterIndex, bool multiple) {
    return fileDialog(ModalKind::OpenFile, owner, caption, initialPath, filters, filterIndex, multiple);
}

FileDialogResult ModalSeam::saveFile(QWidget* owner, const QString& caption, const QString& initialPath,
                                     const std::vector<FileFilter>& filters, int filterIndex) {
    return fileDialog(ModalKind::SaveFile, owner, caption, initialPath, filters, filterIndex, false);
}

FileDialogResult ModalSeam::fileDialog(ModalKind kind, QWidget* owner, const QString& caption,
                                       const QString& initialPath, const std::vector<FileFilter>& filters,
                                       int filterIndex, bool multiple) {
    if (!scripted()) return runFileDialog(kind, owner, caption, initialPath, filters, filterIndex, multiple);
    FileDialogResult result;
    result.filterIndex = filterIndex;
    ModalRequest r = requestFrom(kind, owner, caption);
    r.initialPath = initialPath;
    r.filters = filters;
    r.filterIndex = filterIndex;
    bool found = false;
    const ModalAnswer a = take(r, &found);
    // What the person does elsewhere while the dialog is up, before choosing.
    if (a.drive) a.drive(nullptr);
    // Without a queued answer, or with a cancelling one, the result keeps its defaults and the
    // index the caller gave.
    if (found && a.accept) {
        result.accepted = true;
        // The file list wins; an answer that has only `text` set counts as one chosen file.
        result.files = a.files.isEmpty() && !a.text.isEmpty() ? QStringList{a.text} : a.files;
        result.filterIndex = a.filterIndex;
    }
    return result;
}

// Runs `drive` before looking at `accept`, so what happens meanwhile takes place even when the
// picker is then cancelled.
std::optional<ModalAnswer> ModalSeam::acceptedAnswer(ModalRequest& request) {
    bool found = false;
    ModalAnswer a = take(request, &found);
    // What the person does elsewhere while the picker is up, before choosing.
    if (found && a.drive) a.drive(nullptr);
    if (!found || !a.accept) return std::nullopt;
    return a;
}

// `live` is called only when unscripted; otherwise the member that `answered` points to is read
// from the queued answer. An accepted empty text still counts as chosen, because the optional and
// not the value tells whether there was a choice. The request is a copy, so the marks take() makes
// do not reach the caller.
template <typename T, typename Live>
bool ModalSeam::choose(ModalRequest request, T& value, T ModalAnswer::*answered, Live live) {
    std::optional<T> chosen;
    if (!scripted())
        chosen = live();
    else if (std::optional<ModalAnswer> a = acceptedAnswer(request))
        chosen = (*a).*answered;
    if (chosen) value = *chosen;
    return chosen.has_value();
}

QString ModalSeam::folder(QWidget* owner, const QString& title, const QString& initialPath) {
    ModalRequest r = requestFrom(ModalKind::Folder, owner, title);
    r.initialPath = initialPath;
    QString chosen;
    // The returned bool is not needed: on cancel `chosen` is left as the empty string, which is
    // the answer for no folder.
    choose(r, chosen, &ModalAnswer::text, [&]() -> std::optional<QString> {
        QPointer<QFileDialog> guard(new QFileDialog(owner, title, toNative(initialPath)));
        guard->setOption(QFileDialog::DontUseNativeDialog);
        guard->setFileMode(QFileDialog::Directory);
        showColumnsInDefaultLocale(*guard);
        const bool accepted = guard->exec() == QDialog::Accepted;
        if (!guard) return std::nullopt;
        // Copied out before the dialog is deleted. value(0) gives an empty string when nothing is
        // selected, and that is treated as a cancel below.
        const QString native = accepted ? guard->selectedFiles().value(0) : QString();
        delete guard.data();
        if (native.isEmpty()) return std::nullopt;
        return toWindows(native);
    });
    return chosen;
}

bool ModalSeam::chooseFont(QWidget* owner, QFont& font) {
    ModalRequest r = requestFrom(ModalKind::Font, owner);
    // The record shows the family the caller started with, not the one chosen.
    r.text = font.family();
    return choose(r, font, &ModalAnswer::font, [&]() -> std::optional<QFont> {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, owner, QStringLiteral("Schriftart"));
        // Only `ok` tells a cancel apart, since getFont() then returns the font it was started
        // with.
        if (!ok) return std::nullopt;
        return chosen;
    });
}

bool ModalSeam::chooseColour(QWidget* owner, QColor& colour) {
    ModalRequest r = requestFrom(ModalKind::Colour, owner);
    r.text = colour.name();
    return choose(r, colour, &ModalAnswer::colour, [&]() -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(colour, owner, QStringLiteral("Farbe"));
        // getColor() has no flag for a cancel; it returns an invalid colour instead.
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    });
}

bool ModalSeam::input(QWidget* owner, const QString& caption, const QString& prompt, QString& text, bool password) {
    ModalRequest r = requestFrom(ModalKind::Input, owner, caption);
    r.text = prompt;
    r.password = password;
    return choose(r, text, &ModalAnswer::text, [&]() -> std::optional<QString> {
        bool ok = false;
        const QString got = QInputDialog::getText(owner, caption, prompt,
                                                  password ? QLineEdit::Password : QLineEdit::Normal, text, &ok);
        // `ok` separates an empty input that was confirmed, which is a valid answer, from a
        // cancel.
        if (!ok) return std::nullopt;
        return got;
    });
}

// The type matters only for the record, as Qt's beep takes none. The result of take() is ignored,
// and only an answer queued with kind Beep is used up here.
void ModalSeam::beep(unsigned type) {
    if (!scripted()) {
        QApplication::beep();
        return;
    }
    ModalRequest r = requestFrom(ModalKind::Beep, nullptr);
    r.style = type;
    bool found = false;
    take(r, &found);
}

int ModalSeam::runDialog(QDialog* dialog) {
    // The same value as QDialog::Rejected, so a missing dialog looks like a cancelled one.
    if (!dialog) return 0;
    if (!scripted()) {
        screenshotWhenShown(dialog);
        return dialog->exec();
    }
    ModalRequest r = requestFrom(ModalKind::Dialog, dialog->parentWidget(), dialog->windowTitle());
    r.dialogClass = windowClassName(dialog);
    bool found = false;
    ModalAnswer a = take(r, &found);
    QPointer<QDialog> guard(dialog);
    // Queued before exec() blocks, and fired by the dialog's own event loop. The lambda holds a
    // guard because the dialog may be gone by then or may be deleted by `drive`.
    QTimer::singleShot(0, dialog, [guard, drive = a.drive] {
        if (!guard) return;
        // Delivers events still waiting, such as layout requests, before the picture is taken and
        // `drive` works on the dialog.
        QCoreApplication::sendPostedEvents();
        saveScreenshot(guard);
        if (drive) drive(guard);
        // Ends the loop if `drive` left the dialog open or there was none; otherwise exec() would
        // wait for a person.
        if (guard && guard->isVisible()) guard->reject();
    });
    // Has to be set ahead of exec(), which returns only after the dialog has ended.
    dialog->setProperty("kvScreenshotTaken", true);
    // The result is whatever ended the dialog, not the `code` of the answer: accept() called in
    // `drive` gives 1, the reject() above gives 0.
    return dialog->exec();
}

// Hides a script that is already active: until this one ends, requests see only its answers and
// are recorded only here.
ModalScript::ModalScript() {
    previous_ = ModalSeam::instance().script_;
    ModalSeam::instance().script_ = this;
}

// Scripts must end in the reverse order of their creation, or `script_` would be set to one that
// no longer exists.
ModalScript::~ModalScript() { ModalSeam::instance().script_ = previous_; }

// Returns the script itself so that calls can be chained. Among answers that fit the same request,
// the one pushed first is used first.
ModalScript& ModalScript::push(ModalAnswer answer) {
    answers_.push_back(std::move(answer));
    return *this;
}

// Hands out copies, which stay usable after clearRequests() or the end of the script.
std::vector<ModalRequest> ModalScript::requests(ModalKind kind) const {
    std::vector<ModalRequest> out;
    for (const ModalRequest& r : requests_)
        if (r.kind == kind) out.push_back(r);
    return out;
}

QString MessageTextAsShown(const QString& text) {
    // The line breaking of the text layout may break a path only after its drive's colon: a word
    // joiner there keeps "Z:\..." whole on its line.
    static const QRegularExpression drive(QStringLiteral("(?<![A-Za-z])([A-Za-z]:)(?=\\\\)"));
    // Works on a copy and treats every drive in the text. "Z:\Daten" gets the joiner after its
    // colon; "Datei:\x" does not, because the letter before the colon has another letter in front
    // of it, and "12:30" has no drive letter at all.
    QString shown = text;
    shown.replace(drive, QStringLiteral("\\1") + QChar(0x2060));
    return shown;
}

// Produces exactly one part for each filter, in the given order, which the filter index counted
// from 1 relies on.
QString QtFileFilter(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const FileFilter& f : filters) {
        QString masks = f.pattern;
        // Qt separates masks by spaces: "Bilder" with "*.bmp;*.png" becomes "Bilder (*.bmp
        // *.png)". The test below accepts either spelling at the end of a name.
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A name that shows its masks already ("Zip-Archiv (*.zip)") is not given them twice.
        const QString name = f.name.trimmed();
        if (name.endsWith(QStringLiteral("(%1)").arg(masks)) || name.endsWith(QStringLiteral("(%1)").arg(f.pattern)))
            parts << name;
        else
            parts << QStringLiteral("%1 (%2)").arg(name, masks);
    }
    return parts.join(QStringLiteral(";;"));
}

int WarningBox(QWidget* owner, const QString& caption, const QString& text) {
    return ModalSeam::instance().messageBox(owner, caption, text, MB_OK | MB_ICONEXCLAMATION);
}
int InfoBox(QWidget* owner, const QString& caption, const QString& text) {
    return ModalSeam::instance().messageBox(owner, caption, text, MB_OK | MB_ICONASTERISK);
}
int ErrorBox(QWidget* owner, const QString& caption, const QString& text) {
    return ModalSeam::instance().messageBox(owner, caption, text, MB_OK | MB_ICONHAND);
}
// Combines to 0x24, from which the masks take 0x4 for the buttons and 0x20 for the icon.
int QuestionBox(QWidget* owner, const QString& caption, const QString& text) {
    return ModalSeam::instance().messageBox(owner, caption, text, MB_YESNO | MB_ICONQUESTION);
}

}  // namespace platform::gui
