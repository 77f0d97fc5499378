/*
 * Lays out the bar above the timeline, with title, weekday and count on the left and filter,
 * export and a further menu on the right. The constructor builds the widgets once; after that show
 * fills them from a TimelineHeaderContent, and setColors renews what depends on the theme. The
 * header does not act on records itself: it reports choices through signals and displays whatever
 * the next show brings.
 */
#include "Kelvora/Views/TimelineHeader.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Kelvora/Views/MenuText.h"
#include "Kelvora/Views/Symbols.h"

namespace brantle {

TimelineHeader::TimelineHeader(QWidget* parent) : QWidget(parent) {
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("timelineTitle"));
    title_->setFont(sized(font(), 29, QFont::DemiBold));
    weekday_ = new QLabel(this);
    weekday_->setFont(sized(font(), 13, QFont::Medium));
    countLine_ = new QLabel(this);
    countLine_->setObjectName(QStringLiteral("secondaryText"));
    QFont countFont = font();
    countFont.setPointSizeF(textPoints(13));
    countLine_->setFont(countFont);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(title_, 0, Qt::AlignBaseline);
    titleRow->addWidget(weekday_, 0, Qt::AlignBaseline);
    titleRow->addStretch();
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(4);
    titleBlock->addLayout(titleRow);
    titleBlock->addWidget(countLine_);

    filter_ = new QToolButton(this);
    filter_->setFixedWidth(112);
    filter_->setAutoRaise(true);
    filter_->setPopupMode(QToolButton::InstantPopup);
    filter_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    filter_->setAccessibleName(QStringLiteral("筛选应用"));
    filter_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // setMenu does not take ownership; having the button as parent is what deletes the menu along
    // with it.
    filterMenu_ = new QMenu(filter_);
    filter_->setMenu(filterMenu_);
    // The group is exclusive by default, so one choice at a time carries the check mark. It stays
    // in place while its actions come and go with each rebuild.
    filterGroup_ = new QActionGroup(filterMenu_);

    export_ = new QPushButton(QStringLiteral("导出"), this);
    export_->setObjectName(QStringLiteral("prominent"));
    export_->setToolTip(QStringLiteral("选择要复制或保存的记录（Ctrl+E）"));
    export_->setMinimumHeight(32);
    connect(export_, &QPushButton::clicked, this, &TimelineHeader::exportRequested);

    more_ = new QToolButton(this);
    more_->setAutoRaise(true);
    more_->setPopupMode(QToolButton::InstantPopup);
    more_->setIconSize(QSize(20, 20));
    more_->setAccessibleName(QStringLiteral("更多操作"));
    more_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    moreMenu_ = new QMenu(more_);
    more_->setMenu(moreMenu_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(32, 22, 28, 14);
    row->setSpacing(12);
    row->addLayout(titleBlock, 1);
    row->addWidget(filter_, 0, Qt::AlignVCenter);
    row->addWidget(export_, 0, Qt::AlignVCenter);
    row->addWidget(more_, 0, Qt::AlignVCenter);
    // Comes last because it sets icons and styles on the widgets made above.
    setColors(colors_);
}

void TimelineHeader::setColors(const ThemeColors& colors) {
    colors_ = colors;
    weekday_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.journalAccent)));
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // These icons are pixmaps with the colour drawn in, so a change of theme has to make them
    // again. The export icon takes onTint instead, as a prominent button has the tint behind it.
    filter_->setIcon(tintedSymbol("line.3.horizontal.decrease.circle", colors.journalTint));
    export_->setIcon(tintedSymbol("square.and.arrow.up", onTint(colors)));
    more_->setIcon(tintedSymbol("ellipsis.circle", colors.journalTint));
    (void)secondary;
}

void TimelineHeader::show(const TimelineHeaderContent& content) {
    title_->setText(content.title);
    weekday_->setVisible(content.weekday.has_value());
    weekday_->setText(content.weekday.value_or(QString()));
    countLine_->setText(content.countLine);

    filter_->setText(literalMnemonics(content.filterLabel));
    // Refreshes come with every save and application switch: rebuild the menus only when
    // what they list changed.
    if (!shownFilter_ || shownFilter_->applications != content.applications || shownFilter_->appID != content.appID) {
        // Stored before the rebuild, which reads both the list and the chosen id from
        // shownFilter_. A new id alone also leads here, because the check mark has to move.
        shownFilter_ = ShownFilter{content.applications, content.appID};
        rebuildFilterMenu();
    }

    export_->setEnabled(content.canExport);
    // With no visible records the button is disabled, so entries that speak of 0 records cannot be
    // opened.
    more_->setEnabled(content.visibleCount > 0);
    // The count is part of the entries' text, so going from 12 to 13 records needs new ones.
    // clear() deletes the old actions with their connections, so a choice sends its signal once.
    if (shownVisibleCount_ != content.visibleCount) {
        shownVisibleCount_ = content.visibleCount;
        moreMenu_->clear();
        const QString count = QString::number(content.visibleCount);
        moreMenu_->addAction(QStringLiteral("复制当前 ") + count + QStringLiteral(" 条记录"), this,
                             &TimelineHeader::copyVisibleRequested);
        moreMenu_->addSeparator();
        moreMenu_->addAction(QStringLiteral("删除当前 ") + count + QStringLiteral(" 条记录…"), this,
                             &TimelineHeader::deleteVisibleRequested);
    }
}

void TimelineHeader::rebuildFilterMenu() {
    // Clearing deletes the menu's own actions, which leaves the group as well.
    filterMenu_->clear();
    filterMenu_->addSection(QStringLiteral("按应用筛选"));
    auto addChoice = [&](const QString& label, const std::string& appID) {
        QAction* action = filterMenu_->addAction(literalMnemonics(label));
        action->setCheckable(true);
        action->setChecked(appID == shownFilter_->appID);
        action->setData(QString::fromStdString(appID));
        filterGroup_->addAction(action);
        // The lambda holds its own copy of appID, since the parameter refers to a temporary or
        // into shownFilter_, which show replaces.
        connect(action, &QAction::triggered, this, [this, appID] { Q_EMIT filterChosen(appID); });
    };
    addChoice(QStringLiteral("所有应用"), std::string());
    for (const AppIdentity& app : shownFilter_->applications) addChoice(QString::fromStdString(app.name), app.bundleID);
}

}  // namespace brantle
