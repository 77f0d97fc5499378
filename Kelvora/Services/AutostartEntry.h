#pragma once

#include <QString>

#include "Core/Expected.h"
#include "Platform/Controller/DesktopServices.h"

namespace brantle {

// Start at login as an XDG autostart entry, "$XDG_CONFIG_HOME/autostart/<id>.desktop".
// Enabled means the file exists and is not marked Hidden; desktops never ask for approval.
class AutostartEntry {
public:
    AutostartEntry(const QString& configDirectory, const QString& applicationID, const QString& programPath);

    LoginItemStatus status() const;
    Expected<Done, std::string> enable();
    Expected<Done, std::string> disable();
    QString path() const { return path_; }

private:
    QString path_;
    QString programPath_;
};

}  // namespace brantle
