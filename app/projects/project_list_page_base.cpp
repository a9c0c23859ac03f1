#include "app/projects/project_list_page_base.h"

#include "app/core/startup/globals.h"
#include "app/projects/pm_menu.h"
#include "app/projects/project_window_icons.h"

#include "lib/class_registry.h"
#include "lib/my_list_view.h"
#include "lib/registry_functions.h"
#include "platform/fs/path_map.h"
#include "platform/gui/kept_sender.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/value_controls.h"
#include "platform/std/my_dir.h"
#include "platform/xbase/functions.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace marovelion {

using platform::gui::ListViewItem;
using platform::gui::ListViewMode;

QString projektmanagerKey(const QString& sub) { return kRegistryRoot + QStringLiteral("\\Projektmanager\\") + sub; }

void groupRadioButtons(platform::gui::RadioButtonGroup* group,
                       std::initializer_list<std::pair<QRadioButton*, QVariant>> buttons) {
    const QPoint origin = group->pos();
    for (const auto& [button, value] : buttons) {
        const QRect onPage = button->geometry();
        group->AddButton(button, value);
        button->setGeometry(onPage.translated(-origin));
        button->show();
    }
}

namespace {

const QString kViewKey = QStringLiteral("Ansicht");

}  // namespace

ProjectListPageBase::ProjectListPageBase(QWidget* owner, const QString& layoutName, int controlId)
    : MyDataWindow(owner, layoutName, controlId), menu_(std::make_unique<PM_MENU>()) {}

ProjectListPageBase::~ProjectListPageBase() = default;

void ProjectListPageBase::resizeEvent(QResizeEvent* event) {
    MyDataWindow::resizeEvent(event);
    if (!follower_) follower_.emplace(*this);
    follower_->follow(size());
}

void ProjectListPageBase::placeViewButtons(int firstId, int left, int top,
                                           const std::function<QString(int number, const char* german)>& caption) {
    const struct {
        QRadioButton** member;
        int number;
        const char* german;
        const char* name;
        const char* toolTip;
    } buttons[] = {
        {&oDCRB_GROSS, 61014, "&Große Symbole", "RB_GROSS", "Große Symbole anzeigen"},
        {&oDCRB_KLEIN, 61015, "&Kleine Symbole", "RB_KLEIN", "Kleine Symbole anzeigen"},
        {&oDCRB_LISTE, 61017, "&Liste", "RB_LISTE", "Listenform anzeigen"},
        {&oDCRB_DETAIL, 61016, "&Details", "RB_DETAIL", "Detaillierte Informationen anzeigen"},
    };
    int row = 0;
    for (const auto& b : buttons) {
        *b.member = place(new QRadioButton(caption(b.number, b.german), Surface()), firstId + row,
                          QString::fromLatin1(b.name), left, top + 12 * row, 94, 10);
        (*b.member)->setToolTip(QString::fromUtf8(b.toolTip));
        ++row;
    }
}

void ProjectListPageBase::placeViewGroup(const QString& caption, int id, int left, int top, int width, int height) {
    oDCRBG_ANSICHT = place(new platform::gui::RadioButtonGroup(Surface(), caption, id), id,
                           QStringLiteral("RBG_ANSICHT"), left, top, width, height);
    groupRadioButtons(oDCRBG_ANSICHT, {{oDCRB_GROSS, QStringLiteral("1")},
                                       {oDCRB_KLEIN, QStringLiteral("2")},
                                       {oDCRB_LISTE, QStringLiteral("3")},
                                       {oDCRB_DETAIL, QStringLiteral("4")}});
}

void ProjectListPageBase::connectListBlock() {
    attachContextMenu(oDCLV_DATEIEN, *menu_, this);
    connect(oCCPB_NEU, &QPushButton::clicked, this, [this] { PB_NEU(); });
    connect(oCCPB_BEARBEITEN, &QPushButton::clicked, this, [this] { PB_BEARBEITEN(); });
    connect(oDCCB_TYP, &QComboBox::activated, this, [this] {
        const platform::gui::KeptSender keep(oDCCB_TYP);
        CB_TYPSelectionChanged();
    });
    connect(oDCRBG_ANSICHT, &platform::gui::RadioButtonGroup::valueChanged, this, [this] { RBG_ANSICHTChange(); });
    connect(oDCLV_DATEIEN, &QTreeWidget::itemDoubleClicked, this, [this] {
        const platform::gui::KeptSender keep(oDCLV_DATEIEN);
        LV_DATEIENDoubleClick();
    });
    for (QRadioButton* button : {oDCRB_GROSS, oDCRB_KLEIN, oDCRB_LISTE, oDCRB_DETAIL})
        connect(button, &QRadioButton::clicked, this, [this, button] { viewButtonClicked(button->objectName()); });
}

bool ProjectListPageBase::OwnMember(const QString& upperName) {
    // The buttons' methods, and the views' where the page handles them; what else the context
    // menu names is the behaviour's.
    using Member = std::pair<const char*, void (ProjectListPageBase::*)()>;
    static const Member buttons[] = {{"PB_NEU", &ProjectListPageBase::PB_NEU},
                                     {"PB_BEARBEITEN", &ProjectListPageBase::PB_BEARBEITEN}};
    static const Member views[] = {{"VIEWICONS", &ProjectListPageBase::VIEWICONS},
                                   {"VIEWSMALLICONS", &ProjectListPageBase::VIEWSMALLICONS},
                                   {"VIEWLIST", &ProjectListPageBase::VIEWLIST},
                                   {"VIEWDETAIL", &ProjectListPageBase::VIEWDETAIL}};
    auto run = [&](const auto& members) {
        for (const auto& [name, member] : members)
            if (upperName == QLatin1String(name)) {
                (this->*member)();
                return true;
            }
        return false;
    };
    return run(buttons) || (viewValueName() && run(views));
}

QString ProjectListPageBase::CB_TYP() const { return oDCCB_TYP->currentText(); }

QString ProjectListPageBase::CB_TYP(const QString& value) {
    const int at = oDCCB_TYP->findText(value);
    if (at >= 0) oDCCB_TYP->setCurrentIndex(at);
    return value;
}

QString ProjectListPageBase::RBG_ANSICHT() const { return oDCRBG_ANSICHT->Value().toString(); }

QString ProjectListPageBase::RBG_ANSICHT(const QString& value) {
    oDCRBG_ANSICHT->SetValue(value);
    return value;
}

void ProjectListPageBase::VIEWICONS() { RBG_ANSICHT(QStringLiteral("1")), MODIFYVIEW(); }
void ProjectListPageBase::VIEWSMALLICONS() { RBG_ANSICHT(QStringLiteral("2")), MODIFYVIEW(); }
void ProjectListPageBase::VIEWLIST() { RBG_ANSICHT(QStringLiteral("3")), MODIFYVIEW(); }
void ProjectListPageBase::VIEWDETAIL() { RBG_ANSICHT(QStringLiteral("4")), MODIFYVIEW(); }

void ProjectListPageBase::MODIFYVIEW() {
    const QString choice = RBG_ANSICHT();
    if (choice == QLatin1String("1"))
        oDCLV_DATEIEN->SetViewMode(ListViewMode::Icon);
    else if (choice == QLatin1String("2"))
        oDCLV_DATEIEN->SetViewMode(ListViewMode::SmallIcon);
    else if (choice == QLatin1String("3"))
        oDCLV_DATEIEN->SetViewMode(ListViewMode::List);
    else if (choice == QLatin1String("4"))
        oDCLV_DATEIEN->SetViewMode(ListViewMode::Report);
}

void ProjectListPageBase::showViewOf(const QString& buttonName) {
    if (buttonName == QLatin1String("RB_GROSS"))
        VIEWICONS();
    else if (buttonName == QLatin1String("RB_KLEIN"))
        VIEWSMALLICONS();
    else if (buttonName == QLatin1String("RB_LISTE"))
        VIEWLIST();
    else
        VIEWDETAIL();
}

void ProjectListPageBase::viewButtonClicked(const QString& buttonName) {
    const std::optional<QString> valueName = viewValueName();
    if (!valueName) return;
    showViewOf(buttonName);
    writeSetting(kViewKey, *valueName, buttonName);
}

void ProjectListPageBase::writeSetting(const QString& key, const QString& valueName, const QVariant& value) {
    Class_HKCU reg;
    const QString path = projektmanagerKey(key);
    const bool whole = value.typeId() == QMetaType::Int;
    if ((whole ? reg.WriteInt(path, valueName, value.toInt()) : reg.WriteString(path, valueName, value.toString())) ==
        0)
        return;
    // The page's own values are named by their key, the drawing page's switches by themselves.
    const QString setting = key == kViewKey || key == QLatin1String("Dateityp") ? key : valueName;
    platform::gui::WarningBox(
        this, QStringLiteral("Projektmanager"),
        QStringLiteral("Die Einstellung \u201E%1\u201C konnte nicht gespeichert werden.\r\n\r\n").arg(setting) +
            reg.LastErrorText());
}

void ProjectListPageBase::restoreView(bool detailsOtherwise) {
    const QString view =
        RegistryReadString(QStringLiteral("CU"), projektmanagerKey(kViewKey), viewValueName().value_or(QString()))
            .toUpper();
    const bool known = view == QLatin1String("RB_GROSS") || view == QLatin1String("RB_KLEIN") ||
                       view == QLatin1String("RB_LISTE") || view == QLatin1String("RB_DETAIL");
    if (known || detailsOtherwise) showViewOf(view);
}

QIcon ProjectListPageBase::itemIcon() const { return projectWindowImage(images_, iconIndex_); }

void ProjectListPageBase::listFiles(const QStringList& columns) {
    oDCLV_DATEIEN->clear();
    const QIcon icon = itemIcon();
    for (const MyDirEntry& e : MyDir(pfad_.trimmed() + typ_.trimmed())) {
        auto* item = new ListViewItem;
        oDCLV_DATEIEN->AddItem(item);
        item->setIcon(0, icon);
        item->SetValue(oDCLV_DATEIEN, columns[0], e.name);
        item->SetValue(oDCLV_DATEIEN, columns[1], qint64(e.size));
        item->SetValue(oDCLV_DATEIEN, columns[2], e.date, platform::xbase::DToC(e.date));
        item->SetValue(oDCLV_DATEIEN, columns[3], e.time);
        for (int c = 1; c <= 3; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    oDCLV_DATEIEN->AutoSize();
}

void ProjectListPageBase::watchDirectory(const QString& windowsDirectory) {
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
            if (refreshQueued_) return;
            refreshQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                refreshQueued_ = false;
                if (isVisible()) directoryChanged();
            });
        });
    }
    const auto native = platform::fs::nativePath(windowsDirectory);
    const QString dir = native ? *native : QString();
    if (!watcher_->directories().isEmpty() && watcher_->directories() != QStringList{dir})
        watcher_->removePaths(watcher_->directories());
    if (!dir.isEmpty() && watcher_->directories().isEmpty()) watcher_->addPath(dir);
}

void ProjectListPageBase::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ProjectListPageBase::dropEvent(QDropEvent* event) {
    QStringList files, unnamed;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        // A name with a backslash in it, which this machine allows, has no Windows path: as one
        // it would name a file of another folder, which would be copied in its place.
        if (const QString native = url.toLocalFile(); native.contains(QLatin1Char('\\')))
            unnamed << native;
        else
            files << platform::fs::windowsPath(native);
    }
    event->acceptProposedAction();
    if (!unnamed.isEmpty()) {
        const QPointer<ProjectListPageBase> self(this);
        platform::gui::ErrorBox(this, QStringLiteral("Fehler"),
                                QStringLiteral("Der Name der Datei %1 enthält einen umgekehrten Schrägstrich; sie wird "
                                               "nicht übernommen!")
                                    .arg(unnamed.join(QStringLiteral(", "))));
        // The box's loop served other calls: the page may have gone with its window.
        if (!self) return;
    }
    filesDropped(files);
}

}  // namespace marovelion
