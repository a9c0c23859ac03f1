/*
 * Shows one database table as a child window of the shell, with a form generated from the table's
 * structure: a label and a control for each field, bound through a data source to the table the
 * window owns. Menu and toolbar both send command names to MenuCommand(), and OwnMember() carries
 * out closing and the four record moves. Moves and closing first pass askToSave(), which compares
 * the form with the stored values and saves, discards or stays. Controls are matched to fields by
 * object name, so the names given in buildForm() matter to the change check.
 */
#include "app/core/shell/std_data_window.h"

#include "app/core/common/record_commands.h"
#include "app/core/shell/shell_menu.h"
#include "app/core/shell/shell_window.h"
#include "lib/my_server_data_source.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/status_bar.h"
#include "platform/mvserver/my_server.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace marovelion {

namespace {

// The window library's stock images stand in for the numbered stock buttons.
QIcon stockImage(int image) {
    QStyle* style = QApplication::style();
    switch (image) {
    case 3: return style->standardIcon(QStyle::SP_DialogCloseButton);
    case 100: return style->standardIcon(QStyle::SP_FileIcon);
    case 121: return style->standardIcon(QStyle::SP_TrashIcon);
    case 31: return style->standardIcon(QStyle::SP_FileDialogNewFolder);
    case 129: return style->standardIcon(QStyle::SP_MediaSkipBackward);
    case 127: return style->standardIcon(QStyle::SP_MediaSeekBackward);
    case 128: return style->standardIcon(QStyle::SP_MediaSeekForward);
    case 130: return style->standardIcon(QStyle::SP_MediaSkipForward);
    case 131: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 132: return style->standardIcon(QStyle::SP_FileDialogContentsView);
    // A number without a case still gives a visible button.
    default: return style->standardIcon(QStyle::SP_DesktopIcon);
    }
}

// A static inside a function is made on first use, so the finder can be set from other start-up
// code whatever the order in which files are initialised.
STDDATAWINDOW::TextReadingFinder& textReadingFinder() {
    static STDDATAWINDOW::TextReadingFinder finder;
    return finder;
}

}  // namespace

// The constructor asks the finder once, so a new one affects only windows made afterwards. An
// empty finder switches the lookup off.
void STDDATAWINDOW::setTextReadingFinder(TextReadingFinder finder) { textReadingFinder() = std::move(finder); }

// The source is built on *server_, so `table` must not be null, and the table has to live as long
// as the source.
STDDATAWINDOW::STDDATAWINDOW(MYSHELLWINDOW& shell, const QString& file, std::unique_ptr<MyServer> table)
    : MyDataWindow(&shell, QStringLiteral("STDDATAWINDOW")),
      shell_(shell),
      server_(std::move(table)),
      source_(std::make_unique<MyServerDataSource>(*server_)),
      menu_(BuildStandardShellMenu()) {
    setObjectName(QStringLiteral("STDDATAWINDOW"));
    setWindowTitle(QStringLiteral("Datenbank anzeigen: ") + file);
    // A layout takes a single widget as its menu bar, so the menu bar and the toolbar are stacked
    // in one and handed over together.
    auto* top = new QWidget(this);
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(menu_->BuildMenuBar(top, [this](int, const QString& name) { MenuCommand(name); }));
    toolbar_ = new QToolBar(QStringLiteral("StandardShellMenu"), top);
    toolbar_->setObjectName(QStringLiteral("StandardToolBar"));
    toolbar_->setIconSize(QSize(16, 16));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    column->addWidget(toolbar_);
    layout()->setMenuBar(top);
    buildToolBar();
    buildForm();
    // The text reading is set before Use() binds the source, so it is in place when the form gets
    // its first values. A table that could not be opened gets neither.
    if (server_->Used() && textReadingFinder())
        if (TextReading reading = textReadingFinder()(*server_)) SetTextReading(std::move(reading));
    if (server_->Used()) Use(source_.get());
    VIEWFORM(*this);
}

STDDATAWINDOW::STDDATAWINDOW(MYSHELLWINDOW& shell, const QString& file)
    : STDDATAWINDOW(shell, file, std::make_unique<MyServer>(file)) {}

// Members are destroyed before the base class, so the base must let go of the source here, while
// it still exists.
STDDATAWINDOW::~STDDATAWINDOW() { Use(nullptr); }

void STDDATAWINDOW::SetTextReading(TextReading reading) { source_->SetTextReading(std::move(reading)); }

void STDDATAWINDOW::buildForm() {
    const platform::xbase::Structure fields = server_->DbStruct();
    const int rows = int(fields.size());
    // Each field takes 14 units and the margins 10, with 60 as the minimum: three fields give 52
    // and so 60, five give 80.
    setLayoutSize(260, std::max(60, 10 + 14 * rows));
    int top = 6;
    // Labels and controls share one count: the first field gets 101 and 102, the second 103 and
    // 104.
    int id = 100;
    for (const platform::xbase::FieldDef& f : fields) {
        place(new QLabel(f.name, Surface()), ++id, QStringLiteral("FT_") + f.name, 6, top + 2, 60, 10);
        QWidget* value = nullptr;
        switch (f.type) {
        case 'L': value = new QCheckBox(Surface()); break;
        case 'M': value = new QPlainTextEdit(Surface()); break;
        // A date is shown in a label, so it cannot be typed over, and formChanged() has no
        // comparison for it.
        case 'D': value = new QLabel(Surface()); break;
        default: {
            value = new QLineEdit(Surface());  // bound to the field's width by the binding
        }
        }
        // The control bears the bare field name, by which formChanged() finds its field again; the
        // "FT_" prefix keeps the label's name apart from it.
        place(value, ++id, f.name, 70, top, 180, 12);
        top += 14;
    }
}

void STDDATAWINDOW::buildToolBar() {
    for (const ShellToolButton& b : StandardShellMenuToolbar()) {
        if (b.image == 0) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* a = toolbar_->addAction(stockImage(b.image), QString());
        a->setToolTip(b.tooltip);
        a->setObjectName(QString::number(b.item));
        QString name;
        // The button takes its command name from the menu entry with the same id, so both run the
        // same command. The loop does not stop at a match: of several entries with one id the last
        // counts, and without any the name stays empty.
        for (const platform::gui::MenuEntry& e : menu_->Items())
            if (e.id == b.item) name = e.name;
        connect(a, &QAction::triggered, this, [this, name] { MenuCommand(name); });
    }
}

void STDDATAWINDOW::MenuCommand(const QString& name) {
    // A name that nothing answers is shown in the status bar instead of being dropped silently.
    if (!InvokeMember(name)) shell_.ShellStatusBar()->SetMessage(name);
}

// Saves in two steps, from the controls into the record and then from the record into the table; a
// refusal in the first stops before the second. False tells the caller to stay on the record.
bool STDDATAWINDOW::saveForm() {
    // A refused entry keeps the window on its record, the typing in the form to be mended.
    if (const platform::Status written = WriteControls(); !written.ok()) {
        platform::gui::reportRefusedPut(this, windowTitle(), written.message(), RefusedControl());
        return false;
    }
    if (!server_->SaveRecord()) {
        platform::gui::WarningBox(
            this, windowTitle(),
            QStringLiteral("Die Daten konnten nicht gespeichert werden!\n(") + server_->ErrorText() + u')');
        return false;
    }
    return true;
}

// `step` is a plain function pointer, so the lambdas passed in capture nothing and get the table
// as their argument. Its result is not used: the controls are refreshed even when the position did
// not change.
void STDDATAWINDOW::move(bool (*step)(MyServer&)) {
    if (!askToSave()) return;
    step(*server_);
    RefreshControls();
}

// True means that the record may be left: nothing was changed, the save succeeded, or the user
// chose No. Cancel and a failed save answer false, and move() and closeEvent() then stop.
bool STDDATAWINDOW::askToSave() {
    if (!formChanged()) return true;
    const QPointer<STDDATAWINDOW> self(this);
    const int answer = platform::gui::ModalSeam::instance().messageBox(
        this, windowTitle(), QStringLiteral("Soll ich die geänderten Daten speichern?"),
        platform::gui::MB_YESNOCANCEL | platform::gui::MB_ICONQUESTION);
    // The window may have gone while the box was open.
    if (!self || answer == platform::gui::IDCANCEL) return false;
    if (answer == platform::gui::IDYES) return saveForm();
    // For No, the table is refreshed before the controls, so that they take the table's values
    // again and the typing is gone.
    server_->Refresh();
    RefreshControls();
    return true;
}

bool STDDATAWINDOW::formChanged() const {
    // Behind the last record there is nothing to compare, unless the table itself reports a
    // change.
    if (!server_->Used() || (server_->EoF() && !server_->Changed())) return false;
    if (server_->Changed()) return true;
    // Each control against the value the form showed of its field; the browse view writes
    // through its own cells, and the form it hides may show another record.
    if (CurrentView() != platform::gui::DataView::Form) return false;
    for (QWidget* w : Surface()->findChildren<QWidget*>()) {
        // The search also finds labels and the inner widgets of the controls; they have no name or
        // one that is no field, give position 0 and are skipped.
        const int pos = w->objectName().isEmpty() ? 0 : source_->FieldPos(w->objectName());
        if (pos == 0) continue;
        const QVariant stored = source_->FieldGet(pos);
        // Compared in the text form the binding uses for display, so that formatting alone does
        // not count as an edit.
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->text() != platform::gui::boundText(stored)) return true;
        if (auto* t = qobject_cast<QPlainTextEdit*>(w); t && t->toPlainText() != stored.toString()) return true;
        if (auto* c = qobject_cast<QCheckBox*>(w); c && c->isChecked() != stored.toBool()) return true;
    }
    return false;
}

void STDDATAWINDOW::closeEvent(QCloseEvent* event) {
    const QPointer<STDDATAWINDOW> self(this);
    if (!askToSave()) {
        event->ignore();
        return;
    }
    // A message box runs its own event loop, in which the window can be destroyed; the base class
    // must not be called on it then.
    if (!self) {
        event->ignore();
        return;
    }
    MyDataWindow::closeEvent(event);
}

// Expects the name in upper case. True means the command was recognised, even when the user
// cancelled the move or the close; false means it is none of these.
bool STDDATAWINDOW::OwnMember(const QString& upperName) {
    if (upperName == QLatin1String("ENDWINDOW")) {
        // Inside the shell the surrounding frame is closed, which in turn asks this window;
        // without such a frame the window closes itself.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
        return true;
    }
    if (upperName == QLatin1String("GOTOP"))
        move([](MyServer& s) { return s.GoTop(); });
    else if (upperName == QLatin1String("GOBOTTOM"))
        move([](MyServer& s) { return s.GoBottom(); });
    else if (upperName == QLatin1String("SKIPNEXT"))
        move([](MyServer& s) {
            const bool moved = s.Skip(1);
            // Skipping from the last record ends behind it, so the position is brought back: on
            // record 3 of 3, Skip(1) reaches the end and GoBottom() returns to 3, and the form
            // does not show an empty record.
            if (s.EoF()) s.GoBottom();
            return moved;
        });
    else if (upperName == QLatin1String("SKIPPREVIOUS"))
        move([](MyServer& s) { return s.Skip(-1); });
    else
        return false;
    return true;
}

}  // namespace marovelion
