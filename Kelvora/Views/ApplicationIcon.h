#pragma once

#include <QIcon>
#include <QLabel>

#include <map>
#include <string>

#include "Core/InputRecord.h"
#include "Platform/Controller/DesktopServices.h"

namespace brantle {

// Applications' icons by their desktop-entry id: the entry's Icon from the icon theme (or its
// file), found through the desktop services; nothing when the application is not installed.
// Lookups are remembered for the life of the program.
class ApplicationIconProvider {
public:
    explicit ApplicationIconProvider(DesktopServices& desktop) : desktop_(desktop) {}

    // The application's icon, or a null icon when the desktop does not know it.
    QIcon iconFor(const std::string& bundleID);
    // What a view draws at `size` (device-independent pixels): the icon scaled to size×size,
    // or the generic "app" symbol at size − 2 inside a 1-pixel margin in `secondary`.
    QPixmap pixmapFor(const AppIdentity& app, int size, const QColor& secondary, qreal devicePixelRatio);

private:
    DesktopServices& desktop_;
    std::map<std::string, QIcon> cache_;
};

// An application's icon as a widget, hidden from accessibility.
class ApplicationIcon final : public QLabel {
public:
    ApplicationIcon(ApplicationIconProvider& icons, const AppIdentity& app, int size, QWidget* parent = nullptr);
};

}  // namespace brantle
