#include "Kelvora/App/ColorSchemeFollower.h"

#include <QApplication>
#include <QPalette>

#include "Kelvora/Views/Theme.h"

namespace brantle {

ColorSchemeFollower::ColorSchemeFollower(QObject* parent) : QObject(parent) {
    if (platformPaletteFollowsDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))) return;
    portal_ = new PortalColorScheme(this);
    connect(portal_, &PortalColorScheme::changed, this, &ColorSchemeFollower::apply);
    if (const std::optional<PortalColorScheme::Preference> preference = portal_->preference()) apply(*preference);
}

bool ColorSchemeFollower::platformPaletteFollowsDesktop(const QString& currentDesktop) {
    return currentDesktop.split(u':').contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
}

void ColorSchemeFollower::apply(PortalColorScheme::Preference preference) {
    if (preference == PortalColorScheme::Preference::dark) {
        if (darkened_) return;
        // A platform palette that is dark already (a dark Qt theme) is the better one.
        if (appearanceOf(QGuiApplication::palette()) == Appearance::dark) return;
        darkened_ = true;
        platformPalette_ = QGuiApplication::palette();
        QApplication::setPalette(darkDesktopPalette(platformPalette_));
        return;
    }
    if (!darkened_) return;
    darkened_ = false;
    QApplication::setPalette(platformPalette_);
}

}  // namespace brantle
