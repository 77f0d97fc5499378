#include "Kelvora/Views/Theme.h"

#include <QFontDatabase>
#include <QPalette>

#include <optional>

namespace brantle {

namespace {

// The family that draws Chinese here, when it has no face as heavy as `weight`.
std::optional<QString> chineseFamilyLacking(QFont::Weight weight) {
    static const std::optional<QString> family = [] () -> std::optional<QString> {
        for (const QString& candidate : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
            if (!QFontDatabase::isFixedPitch(candidate)) return candidate;
        }
        return std::nullopt;
    }();
    if (!family) return std::nullopt;
    for (const QString& style : QFontDatabase::styles(*family)) {
        if (QFontDatabase::weight(*family, style) >= weight) return std::nullopt;
    }
    return family;
}

}  // namespace

QFont sized(const QFont& base, int pixels, QFont::Weight weight) {
    QFont font = base;
    font.setPixelSize(pixels);
    return withOneWeight(font, weight);
}

QFont withOneWeight(const QFont& base, QFont::Weight weight) {
    QFont font = base;
    font.setWeight(weight);
    // Latin letters and digits would come from a font with a bold face and Chinese from one
    // without: "12月16日" in two weights. Let the Chinese font draw all of it.
    if (weight > QFont::Normal) {
        if (const std::optional<QString> chinese = chineseFamilyLacking(weight)) {
            QStringList families = base.families();
            if (families.isEmpty()) families << base.family();
            families.prepend(*chinese);
            font.setFamilies(families);
        }
    }
    return font;
}

const ThemeColors& themeColors(Appearance appearance) {
    static const ThemeColors light{QColor(250, 249, 245), QColor(255, 255, 255), QColor(18, 98, 86),
                                   QColor(179, 69, 25), QColor(19, 63, 59)};
    static const ThemeColors dark{QColor(25, 31, 30), QColor(35, 43, 41), QColor(130, 214, 190),
                                  QColor(255, 165, 120), QColor(16, 47, 44)};
    return appearance == Appearance::dark ? dark : light;
}

const QColor& sidebarText() {
    static const QColor color = QColor::fromRgbF(0.78f, 0.86f, 0.83f, 1.0f);
    return color;
}

Appearance appearanceOf(const QPalette& palette) {
    const int window = palette.color(QPalette::Window).lightness();
    const int text = palette.color(QPalette::WindowText).lightness();
    return window < text ? Appearance::dark : Appearance::light;
}

QString cssColor(const QColor& color, double opacity) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(static_cast<int>(opacity * color.alphaF() * 255.0 + 0.5));
}

}  // namespace brantle
