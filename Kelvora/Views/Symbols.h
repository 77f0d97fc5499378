#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace brantle {

// The program's symbols by their names ("magnifyingglass", "calendar", ...): the icon theme's
// matching freedesktop icon where the theme has one, else the bundled drawing.
QIcon symbolIcon(const char* symbol);

// The bundled drawing of a symbol in one colour, for places whose colour is fixed by the theme
// (the dark sidebar, tinted markers). `size` is in device-independent pixels.
QIcon tintedSymbol(const char* symbol, const QColor& color);
QPixmap tintedSymbolPixmap(const char* symbol, const QColor& color, int size, qreal devicePixelRatio = 1.0);

// The program's own icon: the installed theme icon, else the bundled one.
QIcon applicationOwnIcon();

}  // namespace brantle
