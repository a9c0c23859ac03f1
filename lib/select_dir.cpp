/*
 * Fills a tree with the mapped drives and their directories and keeps it in step with a path edit.
 * An item that has not been read carries a placeholder child, its own name plus "DUMMY", so that
 * it can be opened; opening it makes Calcule() put the real directories in its place. Item names
 * are full upper-case paths with a closing backslash, so the edit's text can be looked up as a
 * name. Selecting an item writes its name into the edit, and a changed edit expands and selects in
 * the tree; fromTree_ keeps the first from setting off the second.
 */
#include "lib/select_dir.h"

#include "platform/fs/drive_info.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/gui/dialog_units.h"
#include "platform/gui/window_util.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QStyle>

namespace {
QIcon standard(QStyle::StandardPixmap p) { return QApplication::style()->standardIcon(p); }

// Read by position: TreeViewItemExpanding() takes the flag at 0, Calcule() the path at 1.
QVariant itemValue(bool filled, const QString& path) { return QVariantList{filled, path}; }

// The sub-directories a Windows path can name: a backslash in a name, which this machine
// allows, would make its path name another folder.
QStringList subDirectories(const QString& native) {
    // QDir::Hidden is not asked for, so dot folders stay out.
    QStringList dirs = QDir(native).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted);
    dirs.removeIf([](const QString& name) { return name.contains(QLatin1Char('\\')); });
    return dirs;
}

// Uses the same filter as the listing, so a folder with nothing but hidden sub-folders gets no
// expand button.
bool hasSubDirectory(const QString& native) { return !subDirectories(native).isEmpty(); }
}  // namespace

DISQUETTE::DISQUETTE() : QIcon(standard(QStyle::SP_DriveFDIcon)) {}
FIXE::FIXE() : QIcon(standard(QStyle::SP_DriveHDIcon)) {}
RESEAU::RESEAU() : QIcon(standard(QStyle::SP_DriveNetIcon)) {}
CDROM::CDROM() : QIcon(standard(QStyle::SP_DriveCDIcon)) {}
CLOSEDIR::CLOSEDIR() : QIcon(standard(QStyle::SP_DirClosedIcon)) {}
OPENDIR::OPENDIR() : QIcon(standard(QStyle::SP_DirOpenIcon)) {}

int DriveType(const QString& root) {
    // Only the letter and the colon are looked at; what follows them is ignored.
    if (root.size() < 2 || root.at(1) != QLatin1Char(':')) return 1;
    const QChar letter = root.at(0).toUpper();
    if (!platform::fs::driveRoot(letter)) return 1;
    return platform::fs::isNetworkDrive(letter) ? 4 : 3;
}

SelectDir_Gen::SelectDir_Gen(QWidget* owner)
    : DialogWindow(owner, true, QStringLiteral("SelectDir"),
                   platform::gui::dialogFont(QStringLiteral("MS Sans Serif"), 8)) {
    setLayoutSize(149, 156);
    oDCSLEDIR = place(new platform::gui::SingleLineEdit(this, 100), 100, QStringLiteral("SLEDIR"), 6, 5, 138, 12);
    oDCSLEDIR->setAcceptDrops(true);
    // The filter sees a drop before the edit does, which would otherwise insert the dropped URL as
    // text.
    oDCSLEDIR->installEventFilter(this);
    oDCTVDIR = place(new platform::gui::TreeView(this), 101, QStringLiteral("TVDIR"), 6, 23, 138, 117);
    oDCTVDIR->setRootIsDecorated(true);
    oDCTVDIR->setMouseTracking(true);
    oCCPBOK = place(new QPushButton(QStringLiteral("&Ok"), this), 102, QStringLiteral("PBOK"), 6, 144, 53, 12);
    oCCPBCANCEL =
        place(new QPushButton(QStringLiteral("&Abbrechen"), this), 103, QStringLiteral("PBCANCEL"), 91, 144, 53, 12);
    setSizeGripEnabled(true);
    setWindowTitle(QStringLiteral("Verzeichnis wählen..."));
    // The lambdas call virtual methods, so the overrides of SelectDir are reached although the
    // connections are made here.
    connect(oCCPBOK, &QPushButton::clicked, this, [this] { PBOk(); });
    connect(oCCPBCANCEL, &QPushButton::clicked, this, [this] { PBCancel(); });
    // textChanged also fires for setText(), which is how a dropped path reaches EditChange().
    connect(oDCSLEDIR, &QLineEdit::textChanged, this, [this] { EditChange(); });
    oDCTVDIR->ItemExpanding = [this](QTreeWidgetItem* item) { TreeViewItemExpanding(item); };
    oDCTVDIR->SelectionChanged = [this](QTreeWidgetItem* item) { TreeViewSelectionChanged(item); };
}

// The edit takes dropped files: the drop reaches Drop() with the first local file's name.
bool SelectDir_Gen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == oDCSLEDIR) {
        if (event->type() == QEvent::DragEnter) {
            auto* e = static_cast<QDragEnterEvent*>(event);
            // Accepted for any URL, since Qt delivers no drop without it; whether the name can be
            // used is decided at the drop.
            if (e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            const auto urls = e->mimeData()->urls();
            if (!urls.isEmpty() && urls.first().isLocalFile()) {
                // A name with a backslash in it, which this machine allows, has no Windows path:
                // as one it would name another folder, which the dialog would then answer.
                const QString native = urls.first().toLocalFile();
                if (native.contains(QLatin1Char('\\'))) {
                    // Returning true without passing the event on keeps the edit from inserting
                    // the text itself.
                    e->ignore();
                    return true;
                }
                Drop(platform::fs::windowsPath(native));
                e->acceptProposedAction();
                return true;
            }
        }
    }
    return DialogWindow::eventFilter(watched, event);
}

SelectDir::SelectDir(QWidget* owner, const QVariant& /*extra*/, const QString& startPath)
    : SelectDir_Gen(owner), startPath_(startPath) {
    // The window system counts its frame into a window's size and this dialog's layout
    // arithmetic depends on that; Qt's size is the canvas alone. The frame allowance is the
    // one that reproduces the resource's layout at the starting size.
    frameAllowance_ = QSize(oDCSLEDIR->width() + 24 - width(), oDCTVDIR->height() + 91 - height());
    // The window system delivers a first resize while it creates the window: the controls
    // start out where the resize arithmetic puts them.
    layOut(size());
    // Comes last: expanding and selecting the start path already call back into this object.
    PostInit();
}

void SelectDir::PBCancel() {
    oDCSLEDIR->clear();
    EndDialog(0);
}

void SelectDir::PBOk() { EndDialog(1); }

void SelectDir::PostInit() {
    fromTree_ = false;
    setAcceptDrops(true);
    oDCTVDIR->DeleteAll();
    // The image numbers given to AddItem count this list from one. A fixed drive has type 3 and
    // gets 2, FIXE; a remote one has 4 and gets 3, RESEAU; directories use 5 and 6, CLOSEDIR and
    // OPENDIR.
    oDCTVDIR->SetImageList({DISQUETTE(), FIXE(), RESEAU(), CDROM(), CLOSEDIR(), OPENDIR()});
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QString root = QString(QLatin1Char(c)) + QStringLiteral(":\\");
        const int type = DriveType(root);
        if (type == 0 || type == 1) continue;
        oDCTVDIR->AddItem(QString(), root, root, itemValue(false, root), type - 1, type - 1);
        oDCTVDIR->AddItem(root, root + QStringLiteral("DUMMY"), QString(), itemValue(false, QStringLiteral("DUMMY")));
    }
    oDCTVDIR->Expand(startPath_);
    // The selection also fills the edit, so DirName() gives the start path before the user does
    // anything.
    oDCTVDIR->SelectItem(startPath_);
}

void SelectDir::TreeViewItemExpanding(QTreeWidgetItem* item) {
    const QVariantList v = platform::gui::TreeView::ItemValue(item).toList();
    if (!v.value(0).toBool()) Calcule(item);
}

void SelectDir::Calcule(QTreeWidgetItem* item) {
    platform::gui::WaitCursor hourglass;
    const QString path = platform::gui::TreeView::ItemValue(item).toList().value(1).toString();
    // Marked as read before the listing, so a directory that yields nothing is not tried again at
    // the next opening.
    platform::gui::TreeView::SetItemValue(item, itemValue(true, path));
    ++listings_;
    QStringList dirs;
    if (auto native = platform::fs::nativePath(path)) dirs = subDirectories(native.value());
    const QString name = platform::gui::TreeView::ItemName(item);
    // Removed even when no directory was found: a branch opened under Turbo that turns out empty
    // loses its button here.
    oDCTVDIR->DeleteItem(name + QStringLiteral("DUMMY"));
    for (const QString& dir : dirs) {
        // Relies on `path` ending in a backslash: "C:\" and "Daten" give "C:\Daten\", with the
        // name "C:\DATEN\" and the shown text "Daten".
        const QString full = platform::fs::withTrailingBackslash(path + dir);
        const QString childName = full.toUpper();
        if (!oDCTVDIR->AddItem(name, childName, dir, itemValue(false, full), 5, 6, true)) continue;
        bool expandable = turbo_;
        if (!turbo_)
            if (auto native = platform::fs::nativePath(full)) expandable = hasSubDirectory(native.value());
        if (expandable)
            oDCTVDIR->AddItem(childName, childName + QStringLiteral("DUMMY"), QString(),
                              itemValue(false, QStringLiteral("DUMMY")));
    }
}

void SelectDir::TreeViewSelectionChanged(QTreeWidgetItem* item) {
    if (!item) return;
    // setText() emits textChanged before it returns, so the flag need only be set around this one
    // call.
    fromTree_ = true;
    oDCSLEDIR->setText(platform::gui::TreeView::ItemName(item));
    fromTree_ = false;
}

void SelectDir::EditChange() {
    if (fromTree_) return;
    const QString text = oDCSLEDIR->text();
    // Opens the path level by level, because a directory's item exists only once its parent has
    // been read: "C:\DATEN\" expands "C:\" and then "C:\DATEN\".
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('\\')) oDCTVDIR->Expand(text.left(i + 1));
    // Text that names no item stays as typed; a match is rewritten in upper case by way of the
    // selection.
    if (oDCTVDIR->GetItem(text)) {
        oDCTVDIR->SelectItem(text);
        oDCSLEDIR->setCursorPosition(int(oDCSLEDIR->text().size()));
    }
}

void SelectDir::Drop(const QString& windowsPath) {
    // Without the closing backslash "C:\BILDER" would match no item name.
    oDCSLEDIR->setText(platform::fs::withTrailingBackslash(windowsPath));
}

void SelectDir::CanvasResized(QSize newSize, bool minimised) {
    if (!minimised) layOut(newSize);
}

void SelectDir::layOut(QSize canvas) {
    // The constructor chose the allowance so that W starts as the edit's width + 24; a canvas 40
    // pixels wider therefore makes edit and tree 40 wider.
    const int W = canvas.width() + frameAllowance_.width();
    const int H = canvas.height() + frameAllowance_.height();
    oDCSLEDIR->resize(W - 24, oDCSLEDIR->height());
    oDCTVDIR->resize(W - 24, H - 91);
    // Origins count from the lower left corner. The tree's lower edge stays 26 above the bottom
    // and its height grows with H, so its top does not move.
    platform::gui::setCanvasOrigin(oDCTVDIR, QPoint(9, 26));
    platform::gui::setCanvasOrigin(oCCPBOK, QPoint(W - oCCPBOK->width() - 12, 1));
    platform::gui::setCanvasOrigin(oCCPBCANCEL, QPoint(9, 1));
}
