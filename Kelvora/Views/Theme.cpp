/*
 * Supplies the colours, fonts and text sizes that the windows share. Layout sizes in pixels pass
 * through textPoints, and sized adds a weight by way of withOneWeight, which may put a Chinese
 * family first. An Appearance, which appearanceOf can read off a palette, selects one of two fixed
 * colour sets, and darkDesktopPalette and cssColor carry colours into palettes and style sheets.
 */
#include "Kelvora/Views/Theme.h"

#include <QFontDatabase>
#include <QColor>
#include <QPalette>

#include <optional>

namespace brantle {

namespace {

// The family that draws Chinese here, when it has no face as heavy as `weight`.
std::optional<QString> chineseFamilyLacking(QFont::Weight weight) {
    // Looked up once, so a font installed later goes unnoticed, and a QGuiApplication must exist
    // by the first call. The first Simplified Chinese family that is not fixed pitch is taken.
    static const std::optional<QString> family = [] () -> std::optional<QString> {
        for (const QString& candidate : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
            if (!QFontDatabase::isFixedPitch(candidate)) return candidate;
        }
        return std::nullopt;
    }();
    if (!family) return std::nullopt;
    // One style that reaches the weight settles it: a family with a 700 face lacks nothing for
    // DemiBold (600), while one that stops at 400 is returned.
    for (const QString& style : QFontDatabase::styles(*family)) {
        if (QFontDatabase::weight(*family, style) >= weight) return std::nullopt;
    }
    return family;
}

}  // namespace

qreal textPoints(int pixels) { return pixels * 72.0 / 96.0; }

QString cssTextSize(int pixels) { return QString::number(textPoints(pixels)) + QStringLiteral("pt"); }

QFont sized(const QFont& base, int pixels, QFont::Weight weight) {
    QFont font = base;
    font.setPointSizeF(textPoints(pixels));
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
    // The values follow the field order of ThemeColors: paper, surface, tint, accent, sidebar.
    // Callers get a reference to these statics, not a copy.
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
    // Equal lightness counts as light. darkDesktopPalette sets a window of 37 and a text of 233,
    // so its result reads as dark.
    return window < text ? Appearance::dark : Appearance::light;
}

QPalette darkDesktopPalette(const QPalette& light) {
    QPalette palette = light;
    const QColor text(232, 234, 233);
    const QColor disabledText(128, 134, 132);
    const ThemeColors& colors = themeColors(Appearance::dark);
    // Active and Inactive get the same colour, so a window looks alike with and without focus.
    // Roles not set below keep the value they had in light.
    const auto set = [&](QPalette::ColorRole role, const QColor& color, const QColor& disabled) {
        palette.setColor(QPalette::Active, role, color);
        palette.setColor(QPalette::Inactive, role, color);
        palette.setColor(QPalette::Disabled, role, disabled);
    };
    set(QPalette::Window, QColor(36, 38, 38), QColor(36, 38, 38));
    set(QPalette::WindowText, text, disabledText);
    // Fields and check boxes a step lighter than the window, so their boxes stand out.
    set(QPalette::Base, QColor(46, 50, 49), QColor(40, 43, 42));
    set(QPalette::AlternateBase, QColor(42, 45, 44), QColor(42, 45, 44));
    set(QPalette::Text, text, disabledText);
    set(QPalette::PlaceholderText, QColor(150, 156, 154), disabledText);
    set(QPalette::Button, QColor(56, 60, 59), QColor(44, 47, 46));
    set(QPalette::ButtonText, text, disabledText);
    set(QPalette::BrightText, Qt::white, Qt::white);
    // Fusion draws frames and outlines from these: light enough to be seen on the window.
    set(QPalette::Light, QColor(96, 102, 100), QColor(70, 74, 73));
    set(QPalette::Midlight, QColor(76, 81, 80), QColor(60, 64, 63));
    set(QPalette::Mid, QColor(110, 116, 114), QColor(80, 84, 83));
    set(QPalette::Dark, QColor(120, 126, 124), QColor(84, 88, 87));
    set(QPalette::Shadow, QColor(12, 12, 12), QColor(12, 12, 12));
    set(QPalette::Highlight, colors.journalTint, QColor(80, 86, 84));
    set(QPalette::HighlightedText, QColor(16, 32, 29), disabledText);
    set(QPalette::Link, colors.journalTint, disabledText);
    set(QPalette::LinkVisited, colors.journalTint.darker(115), disabledText);
    set(QPalette::ToolTipBase, QColor(46, 50, 49), QColor(46, 50, 49));
    set(QPalette::ToolTipText, text, disabledText);
    return palette;
}

QColor onTint(const ThemeColors& colors) {
    // The two tints lie well apart from 140: the dark appearance's has a lightness of 172 and gets
    // dark text, the light one's has 58 and gets white.
    return colors.journalTint.lightness() > 140 ? QColor(16, 32, 29) : QColor(Qt::white);
}

QString cssColor(const QColor& color, double opacity) {
    // Alpha is written on a scale of 0 to 255, not the 0 to 1 of CSS, after opacity is multiplied
    // by the colour's own: an alpha of 0.35 at opacity 1 gives 89.75, cut to 89.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(static_cast<int>(opacity * color.alphaF() * 255.0 + 0.5));
}

}  // namespace brantle
