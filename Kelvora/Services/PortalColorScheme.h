#pragma once

#include <QObject>

#include <optional>

class QDBusMessage;

namespace brantle {

// The desktop's light or dark preference as the desktop portal tells it
// (org.freedesktop.appearance color-scheme), read at start and followed while it changes.
// GNOME keeps it there only; Qt does not read it before 6.5.
class PortalColorScheme final : public QObject {
    Q_OBJECT
public:
    enum class Preference { none = 0, dark = 1, light = 2 };

    explicit PortalColorScheme(QObject* parent = nullptr);

    // Nothing when no portal answers (no session bus, no portal, an old one).
    std::optional<Preference> preference() const { return preference_; }

Q_SIGNALS:
    void changed(brantle::PortalColorScheme::Preference preference);

private Q_SLOTS:
    // SettingChanged(group, key, value), taken whole so no argument type can fail to match.
    void settingChanged(const QDBusMessage& message);

private:
    std::optional<Preference> preference_;
};

}  // namespace brantle
