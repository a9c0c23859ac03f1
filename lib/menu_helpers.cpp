#include "lib/menu_helpers.h"

int MenuGetID(const platform::gui::Menu& menu, const QString& name) {
    const QString wanted = name.trimmed().toUpper();
    for (const platform::gui::MenuEntry& e : menu.Items())
        if (e.name == wanted) return e.id;
    return 0;
}

namespace {
void setItem(platform::gui::Menu& menu, int id, bool enable) {
    if (enable)
        menu.EnableItem(id);
    else
        menu.DisableItem(id);
}
}  // namespace

void Menu_aktivieren(platform::gui::Menu& menu, const QStringList& first, const QStringList& second, bool on) {
    for (const QString& n : first) setItem(menu, MenuGetID(menu, n), !on);
    for (const QString& n : second) setItem(menu, MenuGetID(menu, n), on);
}

void MenuEnableAll(platform::gui::Menu& menu, bool enable, const std::optional<QStringList>& names,
                   const std::optional<QStringList>& exceptions) {
    if (names) {
        for (const QString& n : *names)
            if (const int id = MenuGetID(menu, n)) setItem(menu, id, enable);
        return;
    }
    const std::vector<platform::gui::MenuEntry> items = menu.Items();
    for (const platform::gui::MenuEntry& e : items) {
        if (exceptions) {
            bool skip = false;
            for (const QString& x : *exceptions) skip = skip || x.trimmed().toUpper() == e.name;
            if (skip) continue;
        }
        if (e.id != 0) setItem(menu, e.id, enable);
    }
}

bool MenuIsChecked(const platform::gui::Menu& menu, const QString& name) {
    return menu.GetState(MenuGetID(menu, name)) == platform::gui::MF_CHECKED;
}

bool MenuIsEnabled(const platform::gui::Menu& menu, const QString& name) {
    return menu.GetState(MenuGetID(menu, name)) == 0;
}
