#pragma once

#include <QProxyStyle>

namespace brantle {

// The platform's style, with one correction for Fusion in the dark: Qt 6.4's Fusion draws the
// outlines of check boxes, fields and spin boxes darker than the window, which leaves an
// unticked box or a date field nearly invisible on a dark window. Here they get an outline
// lighter than the window. Everything else is the base style's.
class JournalStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Takes `base` (null: the application's default style).
    explicit JournalStyle(QStyle* base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    bool corrects(const QStyleOption& option) const;
    void outline(const QStyleOption& option, QPainter& painter, const QRect& rect) const;
};

}  // namespace brantle
