#include "Kelvora/Services/SettingsFile.h"

#include <QFile>
#include <QFileInfo>

namespace brantle {

namespace {

QString keyName(const std::string& key) { return QString::fromStdString(key); }

// Qt writes the file anew on every save, with the permissions the umask gives; the settings
// say what the user records, so only the user may read them.
void restrictToOwner(const QSettings& settings) {
    const QString file = settings.fileName();
    QFile::setPermissions(QFileInfo(file).path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

SettingsFile::SettingsFile(const QString& configDirectory)
    : settings_(configDirectory + QStringLiteral("/brantle/settings.conf"), QSettings::IniFormat) {}

bool SettingsFile::readBool(const std::string& key) const {
    settings_.sync();
    return settings_.value(keyName(key), false).toBool();
}

std::optional<std::string> SettingsFile::readData(const std::string& key) const {
    settings_.sync();
    const QVariant value = settings_.value(keyName(key));
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
}

void SettingsFile::writeBool(const std::string& key, bool value) {
    settings_.setValue(keyName(key), value);
    settings_.sync();
    restrictToOwner(settings_);
}

void SettingsFile::writeData(const std::string& key, const std::string& value) {
    settings_.setValue(keyName(key), QString::fromStdString(value));
    settings_.sync();
    restrictToOwner(settings_);
}

}  // namespace brantle
