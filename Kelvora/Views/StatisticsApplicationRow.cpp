/*
 * Draws one row of the application ranking by hand on top of a button, which supplies clicks and
 * keyboard use. The constructor copies the total and the colours and works out the share once, so
 * a change in either needs a new row; the icon provider is held by reference and must outlive the
 * row. Painting moves a running x from the left through icon and name, while figures and chevron
 * are placed from the right edge, and the bar takes the space left between them.
 */
#include "Kelvora/Views/StatisticsApplicationRow.h"

#include <QPainter>

#include "Kelvora/Views/ApplicationIcon.h"
#include "Kelvora/Views/StatisticsFigures.h"

namespace brantle {

namespace {

constexpr int kIconSize = 27;
constexpr int kNameWidth = 102;
constexpr int kFiguresWidth = 120;
constexpr int kChevronWidth = 12;
constexpr int kGap = 12;
constexpr qreal kBarHeight = 7;

}  // namespace

// The figures are painted, not held in a label, so screen readers get them through the accessible
// name. text() keeps the full name, which paintEvent shortens to fit.
StatisticsApplicationRow::StatisticsApplicationRow(const ApplicationTotal& total, size_t firstCharacters,
                                                   ApplicationIconProvider& icons, const ThemeColors& colors,
                                                   QWidget* parent)
    : QAbstractButton(parent),
      total_(total),
      share_(rankShare(total.characters, firstCharacters)),
      icons_(icons),
      colors_(colors) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(applicationTooltip(total.app));
    setText(QString::fromStdString(total.app.name));
    setAccessibleName(QString::fromStdString(total.app.name) + QStringLiteral("，") + applicationFigures(total));
    setAccessibleDescription(QStringLiteral("查看该应用所有日期的记录"));
}

QSize StatisticsApplicationRow::sizeHint() const { return QSize(400, kIconSize + 4); }

void StatisticsApplicationRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const qreal ratio = devicePixelRatioF();
    const int middle = height() / 2;
    int x = 0;
    painter.drawPixmap(QRect(x, middle - kIconSize / 2, kIconSize, kIconSize),
                       icons_.pixmapFor(total_.app, kIconSize, secondary, ratio));
    x += kIconSize + kGap;

    QFont nameFont = font();
    nameFont.setPointSizeF(textPoints(14));
    painter.setFont(nameFont);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect name(x, 0, kNameWidth, height());
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(text(), Qt::ElideRight, kNameWidth));
    x += kNameWidth + kGap;

    // Figures, chevron and three gaps take 156 from the right. At the hinted width of 400, right
    // is 244 and x is 153, so the track is 91 wide; the clamp keeps a narrow row from giving a
    // negative width.
    const int right = width() - kChevronWidth - kGap - kFiguresWidth - kGap;
    const qreal trackWidth = std::max(0, right - x);
    QColor track = colors_.journalTint;
    track.setAlphaF(0.11f);
    QColor fill = colors_.journalTint;
    fill.setAlphaF(0.78f);
    const QRectF trackRect(x, middle - kBarHeight / 2, trackWidth, kBarHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(trackRect, kBarHeight / 2, kBarHeight / 2);
    // A share of 0 draws no fill. Any other is at least kBarHeight wide, so its rounded ends still
    // form a full dot: 0.01 of a track of 91 would be 0.91 and is drawn as 7.
    if (share_ > 0) {
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(trackRect.left(), trackRect.top(), std::max(kBarHeight, trackWidth * share_),
                                       kBarHeight),
                                kBarHeight / 2, kBarHeight / 2);
    }

    QFont figuresFont = font();
    figuresFont.setPointSizeF(textPoints(12));
    figuresFont.setStyleHint(QFont::Monospace);
    painter.setFont(figuresFont);
    painter.setPen(secondary);
    painter.drawText(QRect(right + kGap, 0, kFiguresWidth, height()), Qt::AlignRight | Qt::AlignVCenter,
                     applicationFigures(total_));
    // The chevron is two strokes; no bundled drawing is needed for it.
    painter.setPen(QPen(secondary, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal left = width() - kChevronWidth + 3.5;
    painter.drawPolyline(QPolygonF({QPointF(left, middle - 4.5), QPointF(left + 4.5, middle), QPointF(left, middle + 4.5)}));
}

}  // namespace brantle
