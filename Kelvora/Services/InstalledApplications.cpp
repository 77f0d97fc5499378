#include "Kelvora/Services/InstalledApplications.h"

#include <QDir>
#include <QDirIterator>

#include <set>

#include "Kelvora/Services/DesktopEntry.h"

namespace brantle {

namespace {

std::vector<std::string> listValue(const DesktopEntry& entry, const QString& key, const QString& localeName) {
    std::vector<std::string> items;
    const std::optional<QString> value = key == QStringLiteral("Keywords") ? entry.localized(key, localeName) : entry.value(key);
    if (!value) return items;
    for (const QString& item : value->split(u';', Qt::SkipEmptyParts)) items.push_back(item.trimmed().toStdString());
    return items;
}

}  // namespace

std::vector<InstalledApplication> installedApplications(const QStringList& applicationFolders, const QString& localeName) {
    std::vector<InstalledApplication> apps;
    std::set<QString> seen;
    for (const QString& folder : applicationFolders) {
        const QDir root(folder);
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QString id = root.relativeFilePath(path);
            id.chop(static_cast<int>(qstrlen(".desktop")));
            id.replace(u'/', u'-');
            // An id the earlier folder has is that folder's, even when its entry is hidden.
            if (!seen.insert(id).second) continue;
            const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
            if (!entry || entry->value(QStringLiteral("Type")) != QStringLiteral("Application") ||
                entry->boolean(QStringLiteral("Hidden")) || entry->boolean(QStringLiteral("NoDisplay"))) {
                continue;
            }
            InstalledApplication app;
            app.id = id.toStdString();
            app.name = entry->localized(QStringLiteral("Name"), localeName).value_or(id).toStdString();
            app.categories = listValue(*entry, QStringLiteral("Categories"), localeName);
            app.keywords = listValue(*entry, QStringLiteral("Keywords"), localeName);
            apps.push_back(std::move(app));
        }
    }
    return apps;
}

QStringList applicationFolders(const QStringList& standardFolders, const QString& home) {
    QStringList folders;
    for (const QString& folder : standardFolders) folders << QDir::cleanPath(folder);
    const QStringList exported{home + QStringLiteral("/.local/share/flatpak/exports/share/applications"),
                               QStringLiteral("/var/lib/flatpak/exports/share/applications"),
                               QStringLiteral("/var/lib/snapd/desktop/applications")};
    for (const QString& folder : exported) {
        if (!folders.contains(QDir::cleanPath(folder))) folders << QDir::cleanPath(folder);
    }
    return folders;
}

}  // namespace brantle
