#include "Kelvora/Views/JournalStyle.h"

#include <QPainter>
#include <QStyleOption>

#include "Kelvora/Views/Theme.h"

namespace brantle {

JournalStyle::JournalStyle(QStyle* base) : QProxyStyle(base) {}

bool JournalStyle::corrects(const QStyleOption& option) const {
    return baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 &&
           appearanceOf(option.palette) == Appearance::dark;
}

void JournalStyle::outline(const QStyleOption& option, QPainter& painter, const QRect& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const bool focused = (option.state & State_HasFocus) && (option.state & State_KeyboardFocusChange);
    painter.setPen(QPen(option.palette.color(focused ? QPalette::Highlight : QPalette::Mid), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 2.0, 2.0);
    painter.restore();
}

void JournalStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (!option || !corrects(*option)) return;
    if (element == PE_IndicatorCheckBox || element == PE_FrameLineEdit) outline(*option, *painter, option->rect);
}

void JournalStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (!option || !corrects(*option)) return;
    const bool framed = (control == CC_SpinBox && static_cast<const QStyleOptionSpinBox*>(option)->frame) ||
                        (control == CC_ComboBox && static_cast<const QStyleOptionComboBox*>(option)->frame &&
                         static_cast<const QStyleOptionComboBox*>(option)->editable);
    if (framed) outline(*option, *painter, option->rect);
}

}  // namespace brantle
