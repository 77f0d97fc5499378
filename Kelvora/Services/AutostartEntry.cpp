#include "Kelvora/Services/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "Kelvora/Services/DesktopEntry.h"

namespace brantle {

AutostartEntry::AutostartEntry(const QString& configDirectory, const QString& applicationID,
                               const QString& programPath)
    : path_(configDirectory + QStringLiteral("/autostart/") + applicationID + QStringLiteral(".desktop")),
      programPath_(programPath) {}

LoginItemStatus AutostartEntry::status() const {
    const std::optional<DesktopEntry> entry = DesktopEntry::read(path_);
    if (!entry || entry->boolean(QStringLiteral("Hidden"))) return LoginItemStatus::notRegistered;
    return LoginItemStatus::enabled;
}

Expected<Done, std::string> AutostartEntry::enable() {
    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
        return Unexpected{std::string("无法创建自动启动文件夹")};
    }
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return Unexpected{file.errorString().toStdString()};
    // Exec quotes the path, as the desktop-entry format wants for paths with spaces.
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Brantle\n"
                             "Exec=\"%1\"\n"
                             "Icon=org.brantle.Brantle\n"
                             "X-GNOME-Autostart-enabled=true\n")
                             .arg(programPath_);
    file.write(text.toUtf8());
    if (!file.commit()) return Unexpected{file.errorString().toStdString()};
    return Done{};
}

Expected<Done, std::string> AutostartEntry::disable() {
    QFile file(path_);
    if (file.exists() && !file.remove()) return Unexpected{file.errorString().toStdString()};
    return Done{};
}

}  // namespace brantle
