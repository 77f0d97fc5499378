/*
 * Builds the statistics page once and refills it on each refresh. The constructor lays out a
 * scrolling column of header, metrics, chart and application rows; setRecords, setWeekOnly and
 * setColors store what changed and end in refresh, which recomputes statistics_ and passes it to
 * the labels, the chart and a new set of rows. A click on a row hands its bundle id to showApp_.
 * The icon provider and the main loop are held by reference and must outlive the view.
 */
#include "Kelvora/Views/StatisticsView.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Kelvora/Views/BarChart.h"
#include "Kelvora/Views/StatisticsApplicationRow.h"
#include "Kelvora/Views/StatisticsFigures.h"
#include "Platform/MainLoop.h"

namespace brantle {

namespace {

constexpr int kMaxWidth = 1040;

QLabel* secondaryLabel(const QString& text, int pixels, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("secondaryText"));
    label->setFont(sized(parent->font(), pixels));
    return label;
}

}  // namespace

StatisticsView::StatisticsView(ApplicationIconProvider& icons, MainLoop& loop, ShowApplication showApp,
                               QWidget* parent)
    : QWidget(parent), icons_(icons), loop_(loop), showApp_(std::move(showApp)) {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the scroll bar always present, the content keeps its width when a change of range
    // alters the number of rows.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("paper"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto* content = new QWidget(page);
    content->setMaximumWidth(kMaxWidth);

    auto* title = new QLabel(QStringLiteral("输入统计"), content);
    title->setFont(sized(font(), 29, QFont::DemiBold));
    auto* switcher = new QWidget(content);
    switcher->setFixedWidth(160);
    switcher->setAccessibleName(QStringLiteral("统计范围"));
    week_ = new QPushButton(QStringLiteral("近 7 天"), switcher);
    all_ = new QPushButton(QStringLiteral("全部"), switcher);
    // A button group is exclusive by default, so checking one segment releases the other. The
    // initial check on week_ has to match the default of weekOnly_.
    auto* segments = new QButtonGroup(switcher);
    for (QPushButton* segment : {week_, all_}) {
        segment->setCheckable(true);
        segment->setObjectName(QStringLiteral("segment"));
        segments->addButton(segment);
    }
    week_->setChecked(true);
    auto* switchRow = new QHBoxLayout(switcher);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->setSpacing(0);
    switchRow->addWidget(week_);
    switchRow->addWidget(all_);
    // clicked is emitted for a click but not for setChecked, so setWeekOnly can set the checks
    // without being called again.
    connect(week_, &QPushButton::clicked, this, [this] { setWeekOnly(true); });
    connect(all_, &QPushButton::clicked, this, [this] { setWeekOnly(false); });
    auto* header = new QHBoxLayout;
    header->addWidget(title);
    header->addStretch();
    header->addWidget(switcher);

    metricsPanel_ = new QWidget(content);
    metricsPanel_->setObjectName(QStringLiteral("metrics"));
    metricsPanel_->setAttribute(Qt::WA_StyledBackground);
    auto* metrics = new QGridLayout(metricsPanel_);
    metrics->setContentsMargins(20, 18, 20, 18);
    metrics->setHorizontalSpacing(16);
    metrics->setVerticalSpacing(7);
    // The order of these titles must match the values array in refresh, which fills metricValues_
    // by index.
    const QString titles[] = {QStringLiteral("记录字数"), QStringLiteral("记录条数"), QStringLiteral("使用应用"),
                              QStringLiteral("有记录的天数")};
    for (int column = 0; column < 4; ++column) {
        metrics->addWidget(secondaryLabel(titles[column], 13, metricsPanel_), 0, column);
        auto* value = new QLabel(metricsPanel_);
        value->setFont(sized(font(), 27, QFont::DemiBold));
        value->setAccessibleDescription(titles[column]);
        metrics->addWidget(value, 1, column);
        metrics->setColumnStretch(column, 1);
        metricValues_.push_back(value);
    }

    auto* chartTitle = new QLabel(QStringLiteral("近 7 天字数"), content);
    chartTitle->setFont(sized(font(), 16, QFont::DemiBold));
    chart_ = new BarChart(content);

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("timelineDivider"));

    auto* appsTitle = new QLabel(QStringLiteral("应用分布"), content);
    appsTitle->setFont(sized(font(), 16, QFont::DemiBold));
    paste_ = secondaryLabel(QString(), 13, content);
    auto* appsHeader = new QHBoxLayout;
    appsHeader->addWidget(appsTitle);
    appsHeader->addStretch();
    appsHeader->addWidget(paste_);
    empty_ = secondaryLabel(QStringLiteral("这段时间还没有记录"), 14, content);
    rowsColumn_ = new QVBoxLayout;
    rowsColumn_->setSpacing(16);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 18, 32, 30);
    column->setSpacing(25);
    column->addLayout(header);
    column->addWidget(metricsPanel_);
    auto* chartBlock = new QVBoxLayout;
    chartBlock->setSpacing(0);
    chartBlock->addWidget(chartTitle);
    chartBlock->addWidget(chart_);
    column->addLayout(chartBlock);
    column->addWidget(divider);
    column->addLayout(appsHeader);
    column->addWidget(empty_);
    column->addLayout(rowsColumn_);
    column->addStretch();

    // The content's stretch lets it take the whole width up to kMaxWidth. Beyond that the two
    // spacers share the surplus, so a page 1240 wide leaves 100 on each side.
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch();
    centring->addWidget(content, 1000);
    centring->addStretch();
    scroll->setWidget(page);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // setColors uses metricsPanel_, metricValues_ and chart_, and the refresh inside it needs
    // paste_, empty_ and rowsColumn_, so it has to come after all of them are built.
    setColors(colors_);
    refresh();
}

// The two are replaced together because charactersAt_ takes positions in this very list. Leaving
// out the second argument clears an earlier counter, and refresh then calls computeStatistics
// without one.
void StatisticsView::setRecords(RecordList records, CharactersAt charactersAt) {
    records_ = std::move(records);
    charactersAt_ = std::move(charactersAt);
    refresh();
}

void StatisticsView::setWeekOnly(bool weekOnly) {
    if (weekOnly == weekOnly_) return;
    weekOnly_ = weekOnly;
    // The checked button of an exclusive group ignores setChecked(false). The call that passes
    // true is the one that moves the check, so the order of these two does not matter.
    week_->setChecked(weekOnly);
    all_->setChecked(!weekOnly);
    refresh();
}

void StatisticsView::setColors(const ThemeColors& colors) {
    colors_ = colors;
    QColor panel = colors.journalTint;
    panel.setAlphaF(0.08f);
    metricsPanel_->setStyleSheet(QStringLiteral("#metrics { background: %1; border-radius: 14px; }").arg(cssColor(panel)));
    for (QLabel* value : metricValues_) value->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.journalTint)));
    QColor border = colors.journalTint;
    border.setAlphaF(0.35f);
    setStyleSheet(QStringLiteral("QPushButton#segment { border: 1px solid %1; padding: 4px 0; background: transparent; }"
                                 "QPushButton#segment:checked { background: %2; color: %3; }")
                      .arg(cssColor(border), cssColor(colors.journalTint), cssColor(colors.journalPaper)));
    chart_->setColors(colors);
    // Rows copy the colours when they are made, so they have to be rebuilt to show the new ones.
    refresh();
}

void StatisticsView::refresh() {
    // Zone and day keys are read once per refresh, so metrics and chart rest on the same seven
    // days even if midnight passes meanwhile.
    const std::string zone = loop_.currentTimeZoneID();
    const std::vector<std::string> sevenDays = lastSevenDayKeys(loop_.now(), zone);
    statistics_ = charactersAt_ ? computeStatistics(records_, sevenDays, weekOnly_, charactersAt_)
                                : computeStatistics(records_, sevenDays, weekOnly_);

    const size_t values[] = {statistics_.characters, statistics_.recordCount, statistics_.applicationCount(),
                             statistics_.dayCount()};
    for (size_t index = 0; index < metricValues_.size(); ++index) metricValues_[index]->setText(groupedNumber(values[index]));
    chart_->setBars(chartBars(statistics_, sevenDays, zone), statistics_.chartUpperBound);
    paste_->setText(pasteLine(statistics_.pasteCount));
    empty_->setVisible(statistics_.applications.empty());

    // A row may be the sender of the click that led here: let it go once the click is done.
    for (StatisticsApplicationRow* row : rows_) {
        // Taken out of the layout and hidden at once, an old row does not stand beside the new
        // ones while it waits for deletion.
        rowsColumn_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    // The front entry sets the length of a full bar; rankShare would cap a larger count behind it
    // at 1.
    const size_t first = statistics_.applications.empty() ? 0 : statistics_.applications.front().characters;
    for (const ApplicationTotal& total : statistics_.applications) {
        auto* row = new StatisticsApplicationRow(total, first, icons_, colors_, this);
        // The id is copied into the lambda because total refers into statistics_, which the next
        // refresh overwrites.
        connect(row, &QAbstractButton::clicked, this, [this, id = total.app.bundleID] {
            if (showApp_) showApp_(id);
        });
        rowsColumn_->addWidget(row);
        rows_.push_back(row);
    }
}

}  // namespace brantle
