#pragma once

#include <QString>

#include <map>
#include <optional>

namespace brantle {

// The "[Desktop Entry]" group of a freedesktop .desktop file: what the program reads of an
// installed application (its id, name and icon) and of its own autostart entry.
class DesktopEntry {
public:
    // Nothing when the file cannot be read or has no "[Desktop Entry]" group.
    static std::optional<DesktopEntry> read(const QString& path);
    static std::optional<DesktopEntry> parse(const QString& text);

    // The entry's value of `key`, unlocalized.
    std::optional<QString> value(const QString& key) const;
    // The best value for the locale ("zh_CN": Name[zh_CN], then Name[zh], then Name).
    std::optional<QString> localized(const QString& key, const QString& localeName) const;
    bool boolean(const QString& key) const;

private:
    std::map<QString, QString> values_;
};

// The desktop-file id of an entry's path: its file name without ".desktop"
// ("/usr/share/applications/org.gnome.TextEditor.desktop" → "org.gnome.TextEditor").
QString desktopEntryID(const QString& path);

}  // namespace brantle
