/*
 * Hands out the program's symbols as icons, either following the desktop's icon theme or drawn in
 * a given colour from the bundled SVG. The bundled files can be read only after resourcePath has
 * run, since its first call registers them. Tinted drawings go through tintedSymbolPixmap and Qt's
 * pixmap cache, whose key holds what changes the result: symbol, colour with alpha, size and pixel
 * ratio.
 */
#include "Kelvora/Views/Symbols.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cstring>

// The symbols live in a static library: their resources must be registered by hand.
static void registerBundledSymbols() { Q_INIT_RESOURCE(icons); }

namespace brantle {

namespace {

struct SymbolName {
    const char* symbol;
    const char* themeName;
};

// Freedesktop icon-naming names for the symbols; those without an established name use the
// bundled drawing everywhere.
constexpr SymbolName kThemeNames[] = {
    {"pause.circle", "media-playback-pause"},
    {"magnifyingglass", "edit-find"},
    {"xmark.circle.fill", "edit-clear"},
    {"calendar", "x-office-calendar"},
    {"folder", "folder"},
    {"gearshape", "preferences-system"},
    {"lock", "changes-prevent"},
    {"exclamationmark.triangle", "dialog-warning"},
    {"square.and.arrow.up", "document-send"},
    {"doc.on.doc", "edit-copy"},
    {"checkmark", "object-select"},
    {"app", "application-x-executable"},
    {"minus.circle", "list-remove"},
    {"plus", "list-add"},
};

QString resourcePath(const char* symbol) {
    static const bool registered = (registerBundledSymbols(), true);
    (void)registered;
    return QStringLiteral(":/symbols/") + QString::fromLatin1(symbol) + QStringLiteral(".svg");
}

}  // namespace

QIcon symbolIcon(const char* symbol) {
    const QIcon bundled(resourcePath(symbol));
    for (const SymbolName& entry : kThemeNames) {
        if (std::strcmp(entry.symbol, symbol) == 0) {
            return QIcon::fromTheme(QString::fromLatin1(entry.themeName), bundled);
        }
    }
    return bundled;
}

QPixmap tintedSymbolPixmap(const char* symbol, const QColor& color, int size, qreal devicePixelRatio) {
    // Rows draw their symbols on every paint: each tint and size is rendered from its SVG once.
    const QString key = QStringLiteral("brantle-symbol|%1|%2|%3|%4")
                            .arg(QLatin1String(symbol), color.name(QColor::HexArgb))
                            .arg(size)
                            .arg(devicePixelRatio);
    if (QPixmap cached; QPixmapCache::find(key, &cached)) return cached;
    QFile file(resourcePath(symbol));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray svg = file.readAll();
    // The SVG gets plain RGB, as HexRgb drops the alpha; the painter's opacity below puts it back.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // Rounds to whole device pixels: size 27 at a ratio of 1.25 is 33.75 and gives an edge of 34.
    const int edge = static_cast<int>(size * devicePixelRatio + 0.5);
    QPixmap pixmap(edge, edge);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setOpacity(color.alphaF());
        renderer.render(&painter);
    }
    // The block above ends the painter before the pixmap is copied into the cache. With the ratio
    // set, those 34 pixels count as about 27 in a layout.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon tintedSymbol(const char* symbol, const QColor& color) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) icon.addPixmap(tintedSymbolPixmap(symbol, color, size));
    return icon;
}

// The result of resourcePath is dropped: the call is made for its registration, without which the
// fallback path would not be found if no symbol had been asked for before.
QIcon applicationOwnIcon() {
    (void)resourcePath("app");
    return QIcon::fromTheme(QStringLiteral("org.brantle.Brantle"), QIcon(QStringLiteral(":/symbols/org.brantle.Brantle.svg")));
}

}  // namespace brantle
