#include "Kelvora/Views/AIImportView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "Kelvora/Views/ApplicationIcon.h"
#include "Kelvora/Views/ExportRow.h"
#include "Kelvora/Views/JournalDate.h"
#include "Kelvora/Views/Symbols.h"
#include "Platform/Controller/RecorderController.h"
#include "Platform/MainLoop.h"

namespace brantle {

namespace {

// Rows are built a screenful at a time as the list scrolls, so a range of years opens at once.
constexpr size_t kRowBatch = 8;  // rows added as the list scrolls
constexpr int kLoadAhead = 400;  // pixels before the end of the built rows

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

QDate dateOf(const std::string& key) { return QDate::fromString(QString::fromStdString(key), kDayFormat); }
std::string keyOf(const QDate& date) { return date.toString(kDayFormat).toStdString(); }

}  // namespace

QString exportSummary(size_t selected, size_t listed) {
    return QStringLiteral("已选 ") + QString::number(selected) + QStringLiteral(" / ") + QString::number(listed) +
           QStringLiteral(" 条");
}

QString exportCharacters(size_t characters) {
    return QStringLiteral("·  ") + QLocale(QLocale::Chinese, QLocale::China).toString(static_cast<qulonglong>(characters)) +
           QStringLiteral(" 字");
}

QString selectAllTitle(size_t selected, size_t listed) {
    return listed > 0 && selected == listed ? QStringLiteral("取消全选") : QStringLiteral("全选");
}

QString copyOutcome(bool copied, size_t count) {
    return copied ? QStringLiteral("已复制 ") + QString::number(count) + QStringLiteral(" 条记录")
                  : QStringLiteral("无法复制，请重试。");
}

std::optional<QString> saveOutcome(bool saved, size_t count, const std::optional<std::string>& lastError) {
    if (saved) return QStringLiteral("已保存 ") + QString::number(count) + QStringLiteral(" 条记录");
    if (lastError) return QString::fromStdString(*lastError);
    return std::nullopt;
}

AIImportView::AIImportView(Services services, RecordList records, RecordSearchIndex::Facts facts,
                           ExportOpening opening, const ThemeColors& colors, QWidget* parent)
    : QDialog(parent),
      services_(services),
      selection_(records, std::move(facts),
                 initialExportRange(records, opening.day, services.loop.now(), services.loop.currentTimeZoneID()),
                 std::move(opening.appID), std::move(opening.query)),
      colors_(colors) {
    setWindowTitle(QStringLiteral("导出记录"));
    // Opens at its designed size, but fits small screens and large text.
    setMinimumSize(520, 400);
    resize(680, 610);
    setSizeGripEnabled(true);
    setObjectName(QStringLiteral("exportSheet"));

    auto* title = new QLabel(QStringLiteral("导出记录"), this);
    title->setFont(sized(font(), 23, QFont::DemiBold));

    auto* searchBox = new QFrame(this);
    searchBox->setObjectName(QStringLiteral("exportSearch"));
    searchBox->setFixedWidth(200);
    auto* glass = new QLabel(searchBox);
    glass->setPixmap(symbolIcon("magnifyingglass").pixmap(14, 14));
    search_ = new QLineEdit(searchBox);
    search_->setFrame(false);
    search_->setPlaceholderText(QStringLiteral("搜索文字或应用"));
    search_->setText(QString::fromStdString(selection_.query()));
    search_->setStyleSheet(QStringLiteral("background: transparent;"));
    clearSearch_ = new QToolButton(searchBox);
    clearSearch_->setAutoRaise(true);
    clearSearch_->setIcon(symbolIcon("xmark.circle.fill"));
    clearSearch_->setAccessibleName(QStringLiteral("清空搜索"));
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(8, 3, 4, 3);
    searchRow->setSpacing(4);
    searchRow->addWidget(glass);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clearSearch_);

    close_ = new QToolButton(this);
    close_->setAutoRaise(true);
    close_->setIconSize(QSize(20, 20));
    close_->setAccessibleName(QStringLiteral("关闭"));
    close_->setToolTip(QStringLiteral("关闭"));

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(searchBox);
    header->addWidget(close_);

    auto makePicker = [this](const std::string& key) {
        auto* picker = new QDateEdit(dateOf(key), this);
        picker->setCalendarPopup(true);
        // The calendar's month and weekday names in the program's language.
        picker->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        picker->setDisplayFormat(kDayFormat);
        return picker;
    };
    start_ = makePicker(selection_.range().start);
    end_ = makePicker(selection_.range().end);
    start_->setAccessibleName(QStringLiteral("从"));
    end_->setAccessibleName(QStringLiteral("至"));
    apps_ = new QComboBox(this);
    apps_->setMaximumWidth(200);
    apps_->setAccessibleName(QStringLiteral("应用"));
    apps_->addItem(QStringLiteral("所有应用"), QString());
    for (const AppIdentity& app : selection_.applications()) {
        apps_->addItem(QString::fromStdString(app.name), QString::fromStdString(app.bundleID));
    }
    apps_->setCurrentIndex(std::max(0, apps_->findData(QString::fromStdString(selection_.appID()))));
    auto* filters = new QHBoxLayout;
    filters->setSpacing(8);
    filters->addWidget(new QLabel(QStringLiteral("从"), this));
    filters->addWidget(start_);
    filters->addSpacing(8);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(end_);
    filters->addStretch();
    filters->addWidget(new QLabel(QStringLiteral("应用"), this));
    filters->addWidget(apps_);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("exportPanel"));
    summary_ = new QLabel(panel);
    summary_->setFont(sized(font(), 13, QFont::Medium));
    characters_ = new QLabel(panel);
    characters_->setObjectName(QStringLiteral("secondaryText"));
    characters_->setFont(sized(font(), 13));
    selectAll_ = new QPushButton(panel);
    selectAll_->setFlat(true);
    selectAll_->setObjectName(QStringLiteral("exportLink"));
    selectAll_->setCursor(Qt::PointingHandCursor);
    auto* summaryRow = new QHBoxLayout;
    summaryRow->setContentsMargins(18, 10, 18, 10);
    summaryRow->setSpacing(8);
    summaryRow->addWidget(summary_);
    summaryRow->addWidget(characters_);
    summaryRow->addStretch();
    summaryRow->addWidget(selectAll_);
    auto* divider = new QFrame(panel);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("timelineDivider"));

    list_ = new QScrollArea(panel);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsHost_ = new QWidget;
    rowsHost_->setObjectName(QStringLiteral("exportRows"));
    rowsColumn_ = new QVBoxLayout(rowsHost_);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    rowsColumn_->setSpacing(0);
    rowsColumn_->addStretch();
    list_->setWidget(rowsHost_);
    empty_ = new QLabel(QStringLiteral("没有匹配的记录，请调整日期、应用或关键词。"), list_->viewport());
    empty_->setObjectName(QStringLiteral("secondaryText"));
    empty_->setAlignment(Qt::AlignCenter);
    auto* emptyLayout = new QVBoxLayout(list_->viewport());
    emptyLayout->addWidget(empty_);

    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(0);
    panelColumn->addLayout(summaryRow);
    panelColumn->addWidget(divider);
    panelColumn->addWidget(list_, 1);

    message_ = new QLabel(this);
    message_->setFont(sized(font(), 12));
    message_->setWordWrap(true);
    save_ = new QPushButton(QStringLiteral("保存 Markdown…"), this);
    save_->setMinimumHeight(32);
    copy_ = new QPushButton(QStringLiteral("复制所选"), this);
    copy_->setObjectName(QStringLiteral("prominent"));
    copy_->setMinimumHeight(32);
    // Enter in the search or date fields must not press a button: none of them is a safe default.
    for (QPushButton* button : {selectAll_, save_, copy_}) button->setAutoDefault(false);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addWidget(message_, 1);
    actions->addWidget(save_);
    actions->addWidget(copy_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addLayout(header);
    column->addLayout(filters);
    column->addWidget(panel, 1);
    column->addLayout(actions);

    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { setQuery(text.toStdString()); });
    connect(clearSearch_, &QToolButton::clicked, this, [this] { setQuery(std::string()); });
    connect(close_, &QToolButton::clicked, this, &QDialog::reject);
    connect(start_, &QDateEdit::dateChanged, this, [this](const QDate& date) { setStartDay(keyOf(date)); });
    connect(end_, &QDateEdit::dateChanged, this, [this](const QDate& date) { setEndDay(keyOf(date)); });
    connect(apps_, &QComboBox::activated, this,
            [this](int index) { chooseApplication(apps_->itemData(index).toString().toStdString()); });
    connect(selectAll_, &QPushButton::clicked, this, &AIImportView::toggleAll);
    connect(save_, &QPushButton::clicked, this, &AIImportView::saveSelected);
    connect(copy_, &QPushButton::clicked, this, &AIImportView::copySelected);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value + kLoadAhead >= list_->verticalScrollBar()->maximum()) addRows(kRowBatch);
    });
    list_->viewport()->installEventFilter(this);

    setColors(colors);
    rebuildRows();
    showCounts();
    showMessage();
}

AIImportView::~AIImportView() = default;

void AIImportView::setColors(const ThemeColors& colors) {
    colors_ = colors;
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.08f);
    setStyleSheet(QStringLiteral("#exportSheet { background: %1; }"
                                 "#exportSearch { background: %2; border-radius: 7px; }"
                                 "#exportPanel { background: %2; border-radius: 13px; border: 1px solid %3; }"
                                 "#exportRows { background: %2; }"
                                 "QPushButton#exportLink { color: %4; border: none; padding: 0 4px; }"
                                 "QPushButton#exportLink:disabled { color: %5; }")
                      .arg(cssColor(colors.journalPaper), cssColor(colors.journalSurface), cssColor(border),
                           cssColor(colors.journalTint), cssColor(secondary, 0.6)));
    close_->setIcon(tintedSymbol("xmark.circle.fill", secondary));
    clearSearch_->setIcon(tintedSymbol("xmark.circle.fill", secondary));
    copy_->setIcon(tintedSymbol("doc.on.doc", onTint(colors)));
    showMessage();
}

void AIImportView::setStartDay(const std::string& key) {
    if (selection_.setStart(key)) selectionChanged();
}

void AIImportView::setEndDay(const std::string& key) {
    if (selection_.setEnd(key)) selectionChanged();
}

void AIImportView::chooseApplication(const std::string& appID) {
    if (selection_.setAppID(appID)) selectionChanged();
}

void AIImportView::setQuery(const std::string& query) {
    if (search_->text().toStdString() != query) search_->setText(QString::fromStdString(query));
    if (selection_.setQuery(query)) selectionChanged();
    clearSearch_->setVisible(!query.empty());
}

void AIImportView::setChecked(const Uuid& id, bool checked) {
    if (!selection_.setChecked(id, checked)) return;
    for (ExportRow* row : rows_) {
        if (row->property("recordIndex").isValid() &&
            selection_.records()[row->property("recordIndex").toULongLong()].id == id && row->isChecked() != checked) {
            const QSignalBlocker quiet(row);
            row->checkBox()->setChecked(checked);
        }
    }
    setFeedback(std::nullopt);
    showCounts();
}

void AIImportView::toggleAll() {
    if (!selection_.toggleAll()) return;
    for (ExportRow* row : rows_) {
        const QSignalBlocker quiet(row);
        row->checkBox()->setChecked(selection_.isChecked(selection_.records()[row->property("recordIndex").toULongLong()].id));
    }
    setFeedback(std::nullopt);
    showCounts();
}

void AIImportView::copySelected() {
    const std::vector<InputRecord> records = selection_.selectedRecords();
    if (records.empty()) return;
    setFeedback(copyOutcome(services_.controller.copyRecords(records), records.size()));
}

void AIImportView::saveSelected() {
    const std::vector<InputRecord> records = selection_.selectedRecords();
    if (records.empty()) return;
    const bool saved = services_.controller.exportRecords(records, false);
    setFeedback(saveOutcome(saved, records.size(), services_.controller.lastError()));
}

void AIImportView::selectionChanged() {
    // The pickers follow when one end dragged the other along.
    const QSignalBlocker quietStart(start_);
    const QSignalBlocker quietEnd(end_);
    start_->setDate(dateOf(selection_.range().start));
    end_->setDate(dateOf(selection_.range().end));
    setFeedback(std::nullopt);
    rebuildRows();
    showCounts();
}

void AIImportView::rebuildRows() {
    for (ExportRow* row : rows_) delete row;
    rows_.clear();
    list_->verticalScrollBar()->setValue(0);
    fillList();
}

// Builds rows until they cover the visible part of the list: a list that does not scroll would
// never build the rows after the first ones.
void AIImportView::fillList() {
    const size_t total = selection_.filtered().size();
    const int width = list_->viewport()->width();
    const int wanted = list_->verticalScrollBar()->value() + list_->viewport()->height();
    int covered = 0;
    for (size_t measured = 0; covered <= wanted; ++measured) {
        if (measured == rows_.size()) {
            if (rows_.size() >= total) return;
            addRows(1);
            if (measured == rows_.size()) return;
        }
        const int height = rows_[measured]->heightForWidth(width);
        covered += height > 0 ? height : rows_[measured]->sizeHint().height();
    }
}

bool AIImportView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::Resize) fillList();
    return QDialog::eventFilter(watched, event);
}

void AIImportView::addRows(size_t count) {
    const std::vector<size_t>& filtered = selection_.filtered();
    const size_t end = std::min(filtered.size(), rows_.size() + count);
    if (end == rows_.size()) return;
    if (!rows_.empty()) rows_.back()->setDividerVisible(true);
    for (size_t index = rows_.size(); index < end; ++index) {
        const size_t position = filtered[index];
        const InputRecord& record = selection_.records()[position];
        auto* row = new ExportRow(record, selection_.isChecked(record.id), timeLabel(record), services_.icons, colors_,
                                  rowsHost_);
        row->setProperty("recordIndex", static_cast<qulonglong>(position));
        row->setDividerVisible(index + 1 < filtered.size());
        connect(row, &ExportRow::checkedChanged, this, [this, id = record.id](bool on) { setChecked(id, on); });
        rowsColumn_->insertWidget(rowsColumn_->count() - 1, row);
        rows_.push_back(row);
    }
}

void AIImportView::showCounts() {
    const size_t listed = selection_.filtered().size();
    summary_->setText(exportSummary(selection_.selectedCount(), listed));
    characters_->setText(exportCharacters(selection_.selectedCharacters()));
    selectAll_->setText(selectAllTitle(selection_.selectedCount(), listed));
    selectAll_->setEnabled(listed > 0);
    save_->setEnabled(selection_.selectedCount() > 0);
    copy_->setEnabled(selection_.selectedCount() > 0);
    empty_->setVisible(listed == 0);
    clearSearch_->setVisible(!selection_.query().empty());
}

void AIImportView::setFeedback(std::optional<QString> feedback) {
    feedback_ = std::move(feedback);
    showMessage();
}

void AIImportView::showMessage() {
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    message_->setText(feedback_.value_or(kExportWarning));
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(feedback_ ? colors_.journalTint : secondary)));
}

QString AIImportView::timeLabel(const InputRecord& record) const {
    return QString::fromStdString(JournalDate::timeLabel(record, services_.loop.currentTimeZoneID()));
}

}  // namespace brantle
