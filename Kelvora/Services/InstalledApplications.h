#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "Platform/Controller/DesktopServices.h"

namespace brantle {

// The applications of the desktop entries in the folders' "applications" subfolders
// (XDG_DATA_HOME first, then XDG_DATA_DIRS), as a launcher lists them: an id found twice is
// the first folder's, and hidden entries, NoDisplay ones and those of another type are left
// out. Ids of entries in subfolders join the path with "-", as the desktop-entry rules of freedesktop.org say.
std::vector<InstalledApplication> installedApplications(const QStringList& applicationFolders, const QString& localeName);

// The folders a launcher reads entries from: the XDG data folders' "applications", then the
// ones Flatpak and Snap export to, when the session did not put them in XDG_DATA_DIRS (a
// session started without their profile scripts).
QStringList applicationFolders(const QStringList& standardFolders, const QString& home);

}  // namespace brantle
