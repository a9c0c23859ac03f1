// Finding, enabling and testing menu items by their command name instead of their identifier.
//
// Names compare as symbols (without regard to case). An unknown name is the identifier 0,
// which stands for no item.
#pragma once

#include "platform/gui/menu.h"

#include <QStringList>

#include <optional>

// The identifier of the first item (in Items() order) with that name, 0 when none.
int MenuGetID(const platform::gui::Menu& menu, const QString& name);
// Items of `first` disabled and then items of `second` enabled when `on`; the other way round
// when not.
void Menu_aktivieren(platform::gui::Menu& menu, const QStringList& first, const QStringList& second, bool on);
// Enables (or disables) the named items; with no list, every item but the exceptions. A
// given list, even an empty one, replaces the walk over all items.
void MenuEnableAll(platform::gui::Menu& menu, bool enable = true,
                   const std::optional<QStringList>& names = std::nullopt,
                   const std::optional<QStringList>& exceptions = std::nullopt);
// True only when the item's state is exactly "checked" (no grey, disabled or highlight flag).
bool MenuIsChecked(const platform::gui::Menu& menu, const QString& name);
// True only when the item's state carries no flag at all.
bool MenuIsEnabled(const platform::gui::Menu& menu, const QString& name);
