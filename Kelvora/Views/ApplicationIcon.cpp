#include "Kelvora/Views/ApplicationIcon.h"

#include <QFileInfo>
#include <QPainter>

#include "Kelvora/Services/DesktopEntry.h"
#include "Kelvora/Views/Symbols.h"

namespace brantle {

QIcon ApplicationIconProvider::iconFor(const std::string& bundleID) {
    if (const auto found = cache_.find(bundleID); found != cache_.end()) return found->second;
    QIcon icon;
    if (const auto location = desktop_.applicationLocation(bundleID)) {
        const QString path = QString::fromStdString(location->string());
        const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
        const QString name = entry ? entry->value(QStringLiteral("Icon")).value_or(QString()) : QString();
        if (!name.isEmpty() && QFileInfo(name).isAbsolute()) {
            icon = QIcon(name);
        } else if (!name.isEmpty()) {
            icon = QIcon::fromTheme(name);
        }
        // An installed application without a usable icon shows the generic program icon.
        if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    }
    cache_.emplace(bundleID, icon);
    return icon;
}

QPixmap ApplicationIconProvider::pixmapFor(const AppIdentity& app, int size, const QColor& secondary,
                                           qreal devicePixelRatio) {
    const QIcon icon = iconFor(app.bundleID);
    if (!icon.isNull()) {
        QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
        if (!pixmap.isNull()) return pixmap;
    }
    const int edge = static_cast<int>(size * devicePixelRatio + 0.5);
    QPixmap framed(edge, edge);
    framed.fill(Qt::transparent);
    {
        QPainter painter(&framed);
        const QPixmap symbol = tintedSymbolPixmap("app", secondary, size - 2, devicePixelRatio);
        painter.drawPixmap(QPointF(devicePixelRatio, devicePixelRatio), symbol);
    }
    framed.setDevicePixelRatio(devicePixelRatio);
    return framed;
}

ApplicationIcon::ApplicationIcon(ApplicationIconProvider& icons, const AppIdentity& app, int size, QWidget* parent)
    : QLabel(parent) {
    setFixedSize(size, size);
    setPixmap(icons.pixmapFor(app, size, palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace brantle
