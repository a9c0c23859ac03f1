// The one door through which every modal interaction of the system passes.
//
// Message boxes, file, folder, font, colour and input dialogs, the warning beep and the
// modal run of our own dialogs all go through ModalSeam. In normal use it shows the real
// Qt dialog and answers what the user chose, in the codes the system expects (IDOK = 1,
// IDCANCEL = 2, IDYES = 6, IDNO = 7, ...).
//
// Tests put a ModalScript on the stack: while it lives, nothing is shown to a person. Each
// request is recorded (kind, owner, caption, text, style, ...) and answered by the first
// queued answer of a matching kind; a request without a queued answer gets the cancel answer
// (IDCANCEL, or IDOK for an OK-only box, an empty text, no file). On the offscreen platform
// the seam behaves as scripted even without a ModalScript, so no test can wait for a person.
//
// Our own modal dialogs (DialogWindow::ShowModal) are run through runDialog(): the dialog
// really runs its event loop; a queued dialog answer's `drive` callback is called once the
// dialog is shown (type into it, press its buttons). A dialog still open after the callback,
// or one without a callback, is cancelled as Esc would (QDialog::reject).
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QDialog;

namespace platform::gui {

// Windows answer codes of message boxes and dialogs.
enum AnswerCode : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Windows message box styles (combine one button set, one icon, one default button).
enum MessageBoxStyle : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    // A box of a program without a window of its own: it comes to the foreground and stays
    // above other programs' windows (the CAD program's) while it is open.
    MB_SETFOREGROUND = 0x10000,
    MB_TOPMOST = 0x40000,
};
constexpr unsigned kButtonMask = 0x0F;
constexpr unsigned kIconMask = 0xF0;

enum class ModalKind { Any, MessageBox, OpenFile, SaveFile, Folder, Font, Colour, Input, Dialog, Beep };

// One file-type filter of a file dialog: "Zip-Archiv (*.zip)" / "*.zip".
struct FileFilter {
    QString name;
    QString pattern;  // one or more masks separated by ';'
};

// What the system asked. Paths are in Windows form.
struct ModalRequest {
    ModalKind kind = ModalKind::MessageBox;
    QPointer<QWidget> owner;  // none for an ownerless box
    bool hadOwner = false;    // an owner was given (owner may be gone by now)
    QString caption;
    QString text;         // message text, input prompt, default file name
    unsigned style = 0;   // message box style / beep type
    QString initialPath;  // file and folder dialogs
    std::vector<FileFilter> filters;
    int filterIndex = 1;    // 1-based, as given
    bool password = false;  // input dialog
    QString dialogClass;    // our own dialogs: the class name
    bool answered = false;  // a queued answer was used
};

// A scripted answer.
struct ModalAnswer {
    ModalKind kind = ModalKind::Any;
    int code = IDOK;      // message boxes; for dialogs the wanted end result is up to `drive`
    QString text;         // input text; chosen folder or file (Windows form)
    QStringList files;    // several chosen files (open dialog)
    int filterIndex = 1;  // chosen filter (1-based)
    QFont font;
    QColor colour;
    bool accept = true;  // false: the dialog was cancelled
    // Our own dialogs; for a message box, a file or folder dialog, a font, colour or input
    // dialog, run (with no dialog) before it answers.
    std::function<void(QDialog*)> drive;

    static ModalAnswer button(int code);
    // A box during which something arrives (a call another client makes meanwhile).
    static ModalAnswer button(int code, std::function<void()> meanwhile);
    static ModalAnswer input(QString text);
    static ModalAnswer cancelled(ModalKind kind);
    static ModalAnswer folder(QString windowsPath);
    static ModalAnswer file(QString windowsPath, int filterIndex = 1);
    static ModalAnswer dialog(std::function<void(QDialog*)> drive);
};

struct FileDialogResult {
    bool accepted = false;
    QStringList files;    // Windows form
    int filterIndex = 1;  // 1-based position of the filter chosen
};

class ModalSeam {
public:
    static ModalSeam& instance();

    // Message box; answers IDOK, IDCANCEL, IDYES, IDNO, ... as the buttons of `style` allow.
    int messageBox(QWidget* owner, const QString& caption, const QString& text, unsigned style);

    FileDialogResult openFile(QWidget* owner, const QString& caption, const QString& initialPath,
                              const std::vector<FileFilter>& filters, int filterIndex = 1, bool multiple = false);
    FileDialogResult saveFile(QWidget* owner, const QString& caption, const QString& initialPath,
                              const std::vector<FileFilter>& filters, int filterIndex = 1);
    // The chosen folder in Windows form, empty when cancelled.
    QString folder(QWidget* owner, const QString& title, const QString& initialPath = {});
    // False when cancelled; `font` holds the choice otherwise.
    bool chooseFont(QWidget* owner, QFont& font);
    bool chooseColour(QWidget* owner, QColor& colour);
    // False when cancelled; `text` holds the input otherwise.
    bool input(QWidget* owner, const QString& caption, const QString& prompt, QString& text, bool password = false);
    // MessageBeep; type is the MB_ICON* value.
    void beep(unsigned type);

    // Runs one of our modal dialogs to its end; answers its end result.
    int runDialog(QDialog* dialog);

    // True while answers come from a script instead of a person.
    bool scripted() const;

private:
    friend class ModalScript;
    ModalSeam() = default;
    ModalAnswer take(ModalRequest& request, bool* found);
    // The queued answer when there was one and it was not a cancel.
    std::optional<ModalAnswer> acceptedAnswer(ModalRequest& request);
    // The road of every dialog that yields one value: `live` asks a person (nullopt when
    // cancelled), or the script answers with its `answered` member. `value` changes only
    // when something was chosen; answers whether it was.
    template <typename T, typename Live>
    bool choose(ModalRequest request, T& value, T ModalAnswer::*answered, Live live);
    FileDialogResult fileDialog(ModalKind kind, QWidget* owner, const QString& caption, const QString& initialPath,
                                const std::vector<FileFilter>& filters, int filterIndex, bool multiple);

    class ModalScript* script_ = nullptr;
    std::vector<ModalAnswer> offscreenQueue_;  // unused queue when unscripted offscreen
};

// A test's script of answers; records every request while it lives. Only one at a time.
class ModalScript {
public:
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    ModalScript& push(ModalAnswer answer);
    ModalScript& pushButton(int code) { return push(ModalAnswer::button(code)); }
    ModalScript& pushDialog(std::function<void(QDialog*)> drive) { return push(ModalAnswer::dialog(std::move(drive))); }

    const std::vector<ModalRequest>& requests() const { return requests_; }
    // The requests of one kind, in order.
    std::vector<ModalRequest> requests(ModalKind kind) const;
    // Answers queued but never asked for.
    std::size_t pending() const { return answers_.size(); }
    void clearRequests() { requests_.clear(); }

private:
    friend class ModalSeam;
    std::vector<ModalAnswer> answers_;
    std::vector<ModalRequest> requests_;
    ModalScript* previous_ = nullptr;
};

// The text of a message box as the box shows it: a path's drive ("Z:") is joined to the rest of
// the path, which the line breaking would otherwise break after the colon; the text asked for and
// recorded stays as it is.
QString MessageTextAsShown(const QString& text);

// The filter text a Qt file dialog shows for the filters: each name with its masks in
// parentheses, once (a name that ends with them already stays as it is), ";;" between them.
QString QtFileFilter(const std::vector<FileFilter>& filters);

// Short forms of the class library's boxes (answer codes as above).
int WarningBox(QWidget* owner, const QString& caption, const QString& text);
int InfoBox(QWidget* owner, const QString& caption, const QString& text);
int ErrorBox(QWidget* owner, const QString& caption, const QString& text);
// Question with Yes and No: IDYES or IDNO.
int QuestionBox(QWidget* owner, const QString& caption, const QString& text);

}  // namespace platform::gui
