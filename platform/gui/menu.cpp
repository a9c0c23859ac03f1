/*
 * Keeps menu entries in a tree of nodes and makes Qt menus from that tree on request. AddItem(),
 * AddPopup() and AddSeparator() append nodes, and a popup has to be added before entries can go
 * into it, because it is looked up by caption at that moment. State changes are written to the
 * node first and then passed to its action if one exists, so they work before and after building.
 * A build walks the tree, creates the actions, stores a weak pointer to each on its item node and
 * then applies the stored states.
 */
#include "platform/gui/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace platform::gui {

struct Menu::Node {
    enum Kind { Popup, Item, Separator } kind = Item;
    int id = 0;
    QString name;
    QString caption;
    QString status;
    QKeySequence accelerator;
    int state = 0;
    std::vector<std::unique_ptr<Node>> children;
    // Becomes null by itself when Qt deletes the action, for instance along with the menu that
    // owns it.
    mutable QPointer<QAction> action;
};

namespace {

// A new last entry of `popup`, or of the menu bar when that popup does not exist.
Menu::Node* appendNode(Menu::Node* popup, Menu::Node& bar, Menu::Node::Kind kind) {
    Menu::Node* parent = popup ? popup : &bar;
    parent->children.push_back(std::make_unique<Menu::Node>());
    // The raw pointer stays valid when `children` grows, because the vector moves only the owning
    // pointers and not the nodes.
    Menu::Node* n = parent->children.back().get();
    n->kind = kind;
    return n;
}

}  // namespace

Menu::Menu() : root_(std::make_unique<Node>()) { root_->kind = Node::Popup; }
// Defined here because destroying `root_` needs the complete Node type, which the header only
// declares.
Menu::~Menu() = default;

// An empty caption means the root. Otherwise the caption must match exactly, mnemonic included:
// "Datei" does not find "&Datei". Null tells appendNode() to use the top level.
Menu::Node* Menu::findPopup(const QString& caption) const {
    if (caption.isEmpty()) return root_.get();
    std::vector<Node*> todo{root_.get()};
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        for (auto& c : n->children) {
            if (c->kind == Node::Popup && c->caption == caption) return c.get();
            todo.push_back(c.get());
        }
    }
    return nullptr;
}

// Searches level by level, so with a duplicate identifier the item nearer the root is found.
// Identifier 0 is never looked up.
Menu::Node* Menu::findItem(int id) const {
    if (id == 0) return nullptr;
    std::vector<Node*> todo{root_.get()};
    while (!todo.empty()) {
        Node* n = todo.front();
        todo.erase(todo.begin());
        for (auto& c : n->children) {
            if (c->kind == Node::Item && c->id == id) return c.get();
            todo.push_back(c.get());
        }
    }
    return nullptr;
}

void Menu::AddItem(const QString& popup, int id, const QString& name, const QString& caption, const QString& statusText,
                   const QKeySequence& accelerator) {
    Node* n = appendNode(findPopup(popup), *root_, Node::Item);
    n->id = id;
    n->name = name.toUpper();
    n->caption = caption;
    n->status = statusText;
    n->accelerator = accelerator;
    // Recorded in the order of the AddItem() calls, with the same upper-case name that the handler
    // receives.
    entries_.push_back({id, name.toUpper()});
}

void Menu::AddPopup(const QString& parentPopup, const QString& caption) {
    appendNode(findPopup(parentPopup), *root_, Node::Popup)->caption = caption;
}

void Menu::AddSeparator(const QString& popup) { appendNode(findPopup(popup), *root_, Node::Separator); }

void Menu::update(Node* n) const {
    if (!n->action) return;
    n->action->setEnabled((n->state & (MF_GRAYED | MF_DISABLED)) == 0);
    // Must come before setChecked(), which Qt ignores on an action that is not checkable. Once
    // checkable, an action stays so: going from MF_CHECKED to 0 only removes the mark.
    n->action->setCheckable((n->state & MF_CHECKED) != 0 || n->action->isCheckable());
    n->action->setChecked((n->state & MF_CHECKED) != 0);
}

void Menu::updateItems() const {
    for (const MenuEntry& e : entries_) update(findItem(e.id));
}

bool Menu::SetState(int id, int flags) {
    Node* n = findItem(id);
    if (!n) return false;
    // Replaces all flags at once, which is why the four methods below merge their bit into the old
    // state first.
    n->state = flags;
    update(n);
    return true;
}

bool Menu::EnableItem(int id) {
    Node* n = findItem(id);
    // Clears both flags that disable an action: 0xB (greyed, disabled, checked) becomes 0x8, so
    // the check mark survives.
    return n && SetState(id, n->state & ~(MF_GRAYED | MF_DISABLED));
}
bool Menu::DisableItem(int id) {
    Node* n = findItem(id);
    return n && SetState(id, n->state | MF_GRAYED);
}
bool Menu::CheckItem(int id) {
    Node* n = findItem(id);
    return n && SetState(id, n->state | MF_CHECKED);
}
bool Menu::UncheckItem(int id) {
    Node* n = findItem(id);
    return n && SetState(id, n->state & ~MF_CHECKED);
}
int Menu::GetState(int id) const {
    Node* n = findItem(id);
    // Test for -1 before testing flags, since -1 has every bit set.
    return n ? n->state : -1;
}
QString Menu::StatusText(int id) const {
    Node* n = findItem(id);
    return n ? n->status : QString();
}
QAction* Menu::Action(int id) const {
    Node* n = findItem(id);
    return n ? n->action.data() : nullptr;
}

namespace {
void fill(QMenu* qmenu, QMenuBar* bar, Menu::Node* node, const Menu::Handler& handler, QWidget* parent);
}

QMenuBar* Menu::BuildMenuBar(QWidget* parent, Handler handler) {
    auto* bar = new QMenuBar(parent);
    fill(nullptr, bar, root_.get(), handler, parent);
    // Has to follow fill(), which creates the actions that the stored states are applied to.
    updateItems();
    return bar;
}

QMenu* Menu::BuildPopup(QWidget* parent, Handler handler) {
    auto* menu = new QMenu(parent);
    fill(menu, nullptr, root_.get(), handler, parent);
    updateItems();
    return menu;
}

namespace {
// Exactly one of `qmenu` and `bar` is set. The bar serves only the top level; the recursion below
// passes the submenu and no bar.
void fill(QMenu* qmenu, QMenuBar* bar, Menu::Node* node, const Menu::Handler& handler, QWidget* parent) {
    for (auto& c : node->children) {
        switch (c->kind) {
        case Menu::Node::Popup: {
            QMenu* sub = qmenu ? qmenu->addMenu(c->caption) : bar->addMenu(c->caption);
            fill(sub, nullptr, c.get(), handler, parent);
            break;
        }
        case Menu::Node::Separator:
            if (qmenu)
                qmenu->addSeparator();
            else
                bar->addSeparator();
            break;
        case Menu::Node::Item: {
            QAction* a = qmenu ? qmenu->addAction(c->caption) : bar->addAction(c->caption);
            a->setData(c->id);
            a->setStatusTip(c->status);
            if (!c->accelerator.isEmpty()) a->setShortcut(c->accelerator);
            const int id = c->id;
            const QString name = c->name;
            // The lambda holds copies of the handler, identifier and name, so a click does not
            // reach back into the tree. With the action as context, the connection ends when the
            // action does.
            QObject::connect(a, &QAction::triggered, a, [handler, id, name] {
                if (handler) handler(id, name);
            });
            // A later build overwrites this pointer, so state changes reach the actions built
            // last.
            c->action = a;
            break;
        }
        }
    }
}
}  // namespace

}  // namespace platform::gui
