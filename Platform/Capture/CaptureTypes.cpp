#include "Platform/Capture/CaptureTypes.h"

#include <array>

namespace brantle {
namespace {

template <typename Enum, size_t N>
using NameTable = std::array<std::pair<Enum, std::string_view>, N>;

constexpr NameTable<Role, 17> kRoleNames{{
    {Role::textField, "AXTextField"},
    {Role::textArea, "AXTextArea"},
    {Role::comboBox, "AXComboBox"},
    {Role::menu, "AXMenu"},
    {Role::menuItem, "AXMenuItem"},
    {Role::menuBarItem, "AXMenuBarItem"},
    {Role::menuBar, "AXMenuBar"},
    {Role::window, "AXWindow"},
    {Role::group, "AXGroup"},
    {Role::staticText, "AXStaticText"},
    {Role::button, "AXButton"},
    {Role::scrollArea, "AXScrollArea"},
    {Role::webArea, "AXWebArea"},
    {Role::list, "AXList"},
    {Role::application, "AXApplication"},
    {Role::terminal, "AXTerminal"},
    {Role::unknown, "AXUnknown"},
}};

constexpr NameTable<Subrole, 5> kSubroleNames{{
    {Subrole::secureTextField, "AXSecureTextField"},
    {Subrole::searchField, "AXSearchField"},
    {Subrole::standardWindow, "AXStandardWindow"},
    {Subrole::dialog, "AXDialog"},
    {Subrole::unknown, "AXUnknown"},
}};

constexpr NameTable<Notification, 7> kNotificationNames{{
    {Notification::focusedUIElementChanged, "AXFocusedUIElementChanged"},
    {Notification::menuOpened, "AXMenuOpened"},
    {Notification::menuClosed, "AXMenuClosed"},
    {Notification::menuItemSelected, "AXMenuItemSelected"},
    {Notification::valueChanged, "AXValueChanged"},
    {Notification::selectedTextChanged, "AXSelectedTextChanged"},
    {Notification::uiElementDestroyed, "AXUIElementDestroyed"},
}};

template <typename Enum, size_t N>
std::string_view nameOf(const NameTable<Enum, N>& table, Enum value) {
    for (const auto& [entry, name] : table) {
        if (entry == value) return name;
    }
    return {};
}

template <typename Enum, size_t N>
std::optional<Enum> valueNamed(const NameTable<Enum, N>& table, std::string_view name) {
    for (const auto& [entry, entryName] : table) {
        if (entryName == name) return entry;
    }
    return std::nullopt;
}

}  // namespace

std::string_view roleName(Role role) {
    return nameOf(kRoleNames, role);
}
std::optional<Role> roleNamed(std::string_view name) {
    return valueNamed(kRoleNames, name);
}
std::string_view subroleName(Subrole subrole) {
    return nameOf(kSubroleNames, subrole);
}
std::optional<Subrole> subroleNamed(std::string_view name) {
    return valueNamed(kSubroleNames, name);
}
std::string_view notificationName(Notification notification) {
    return nameOf(kNotificationNames, notification);
}

}  // namespace brantle
