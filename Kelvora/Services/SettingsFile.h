#pragma once

#include <QSettings>
#include <QString>

#include <optional>
#include <string>

namespace brantle {

// The program's settings: one INI file, "$XDG_CONFIG_HOME/brantle/settings.conf", holding
// the four keys. Every write reaches the disk at once, so a crash loses no choice.
class SettingsFile {
public:
    explicit SettingsFile(const QString& configDirectory);

    bool readBool(const std::string& key) const;
    std::optional<std::string> readData(const std::string& key) const;
    void writeBool(const std::string& key, bool value);
    void writeData(const std::string& key, const std::string& value);

    QString path() const { return settings_.fileName(); }

private:
    mutable QSettings settings_;
};

}  // namespace brantle
