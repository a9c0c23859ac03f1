// Data windows: windows bound to a table, with a form view and a browse view.
//
// The form view's surface (Surface()) holds the layout's controls; a control whose object
// name equals a field name (without regard to case) shows that field of the current record
// and writes it back when edited. The browse view lists the records in a table. Use() binds
// the window to its table (DataServer); the window registers for the table's notifications.
// A bound line edit, and the edit of a bound editable combo box, takes no more than its field's
// edit length (set whenever the controls are filled) and shows the value without its padding; a key typed into it when
// it is full beeps (ModalSeam::beep), and a paste or drop that would carry more into it is refused aloud (TellRefused),
// never cut. A value chosen from a list or taken over is asked
// against its field (FieldFits) before it fills an edit, since an edit cuts what it is given to its length without a
// word. WriteControls() writes every bound control and answers the first refusal: the refused field keeps its stored
// value, and the caller tells the user (reportRefusedPut) and does not save or move as if the entry had been taken. A
// refusal names the field by the caption the user reads beside its control (captionBeside), and by the field's name
// where the window shows none.
//
// Menu items and automation clients reach a window's members by name (InvokeMember): first
// the window's own Member() (subclasses), then the members added to all data windows by
// AddMember() (a library that extends every data window registers them once).
#pragma once

#include "platform/base/result.h"
#include "platform/gui/data_server.h"
#include "platform/gui/dialog_units.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;
class QTableView;

namespace platform::gui {

class ListView;

enum class DataView { Form, Browse };

class DataWindow : public QWidget, public DataClient {
    Q_OBJECT
public:
    DataWindow(QWidget* owner, const QString& resourceName = {}, int controlId = 0, const QFont& font = dialogFont());
    ~DataWindow() override;

    QWidget* Owner() const { return owner_; }
    QWidget* Surface() const { return surface_; }
    QTableView* Browser() const { return browser_; }
    const DialogUnits& Units() const { return units_; }
    // Sizes the window to its layout; the layout's size is then the window's size hint, so that
    // a frame made around it (the shell's child frame) opens with the whole layout in view.
    void setLayoutSize(int widthUnits, int heightUnits);
    QSize sizeHint() const override;
    template <class W>
    W* place(W* control, int id, const QString& name, int left, int top, int width, int height);

    // The table; the window registers as its client. nullptr unbinds.
    void Use(DataServer* server);
    DataServer* Server() const { return server_; }
    // Shows the current record in the bound controls.
    void RefreshControls();
    // Writes the bound controls' values into the current record; the first refusal, if any.
    platform::Status WriteControls();
    // The control whose value the last WriteControls() refused (none after one that wrote
    // everything): the caller's box returns the user to it (reportRefusedPut).
    QWidget* RefusedControl() const { return refused_; }
    // Whether the bound table would take the value whole into the field of that name; success
    // while unbound or for a name that is no field of the table. The refusal names the field by
    // the caption beside `control` (by default the surface's control named like the field).
    platform::Status FieldFits(const QString& field, const QVariant& value, const QWidget* control = nullptr) const;
    // A table's reason for refusing a value of `field`, with the field named as the user sees it
    // (namedByCaption); `control` defaults to the surface's control named like the field.
    QString RefusalAsShown(const QString& reason, const QString& field, const QWidget* control = nullptr) const;
    // The surface's control named like the field (without regard to case), else the edit bound to
    // the field's width under another name (bindEditLength); none when there is none.
    QWidget* FieldControl(const QString& field) const;
    // Tells the user that a value was not taken into its field (the box of reportRefusedPut,
    // captioned with the window's title); a window with a box of its own overrides it.
    virtual void TellRefused(const QString& reason);
    // Asked by a record command that leaves the current record for another (a new record, a
    // copy) before it does: false keeps the window where it is. A window with a save question
    // asks it here, so that typing in the form is never dropped without a word; by default
    // there is nothing to ask.
    virtual bool MayLeaveRecord() { return true; }

    DataView CurrentView() const { return view_; }
    // The class library's own view change.
    void ViewAs(DataView view);
    // Sends a notification to the browse view (NOTIFYFILECHANGE rereads it).
    void NotifyBrowser(int code);

    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    bool Valid() const { return valid_; }
    void setValid(bool v) { valid_ = v; }
    QWidget* CurrentControl() const { return current_; }
    void setCurrentControl(QWidget* c) { current_ = c; }

    // Calls the member of that name (case-insensitive); false when the window has none.
    bool InvokeMember(const QString& name);
    using Member = std::function<void(DataWindow&)>;
    static void AddMember(const QString& name, Member member);
    static bool HasAddedMember(const QString& name);

    // A column header of one of the window's list views was clicked.
    virtual void ListViewColumnClick(ListView* view, const QString& columnName);

    void Notify(int code) override;

protected:
    // Subclasses' own members by name; answer true when handled.
    virtual bool OwnMember(const QString& /*upperName*/) { return false; }
    virtual void Closing() {}
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class BrowseModel;
    QPointer<QWidget> owner_;
    QWidget* surface_ = nullptr;
    QTableView* browser_ = nullptr;
    BrowseModel* model_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    DataServer* server_ = nullptr;
    DataView view_ = DataView::Form;
    DialogUnits units_;
    QSize layoutSize_;
    bool readOnly_ = false;
    bool valid_ = true;
    bool closed_ = false;
    QPointer<QWidget> current_;
    QPointer<QWidget> refused_;
};

void setControlId(QWidget* control, int id);

// Binds a line edit to a field's edit length (0 leaves it unbounded). Typing stops at the
// length; a paste, drop or middle-click paste whose text would lie past it (blanks at its end
// aside) is refused whole: the edit keeps its text and the data window holding it tells why
// (its table's reason for `field`, or the width).
// An editable combo box binds its edit so.
void bindEditLength(QWidget* control, int length, const QString& field = {});

// A field's value as a one-line control bound to it shows it (an edit, an editable combo box,
// a label): a date in the German form, a fixed-width text without its padding.
QString boundText(const QVariant& value);

// The caption the user reads beside a control: the text of the label whose buddy it is, else of
// the label the layout places just to its left on its line (a caption above its control names it
// as that label's buddy), else the title of a group box that holds no other input but the
// control (its buttons aside); without its mnemonic '&' and its closing colon. Empty when the
// control has none.
QString captionBeside(const QWidget* control);

// A table's reason for refusing a value of `field` (which names the field as "Feld NAME"), naming
// it by the caption beside `control` instead; the reason as given where there is no caption.
QString namedByCaption(const QString& reason, const QString& field, const QWidget* control);

// The one box that tells the user a value was not taken into its field: the table's reason
// (which names the field and its width, or the character it cannot store). With the refused
// control given, the focus returns to it after the box, its text selected (refusal_box.h).
void reportRefusedPut(QWidget* owner, const QString& caption, const QString& reason, QWidget* field = nullptr);

template <class W>
W* DataWindow::place(W* control, int id, const QString& name, int left, int top, int width, int height) {
    setControlId(control, id);
    control->setObjectName(name);
    control->setGeometry(units_.rect(left, top, width, height));
    return control;
}

}  // namespace platform::gui
