#pragma once

#include <QObject>
#include <QPalette>

#include "Kelvora/Services/PortalColorScheme.h"

namespace brantle {

// Dark windows when the desktop prefers dark, also where Qt does not see it (GNOME): the
// portal's preference decides between a dark palette and the platform's own. KDE's platform
// theme already hands Qt its colour scheme's palette; there the portal is left alone.
class ColorSchemeFollower final : public QObject {
    Q_OBJECT
public:
    explicit ColorSchemeFollower(QObject* parent = nullptr);

    static bool platformPaletteFollowsDesktop(const QString& currentDesktop);
    void apply(PortalColorScheme::Preference preference);

private:
    PortalColorScheme* portal_ = nullptr;
    bool darkened_ = false;
    QPalette platformPalette_;  // what the platform gave, while darkened
};

}  // namespace brantle
