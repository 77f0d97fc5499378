#include "Kelvora/Views/RecordsView.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "Core/TimeZones.h"
#include "Kelvora/Views/AIImportView.h"
#include "Kelvora/Views/Banners.h"
#include "Kelvora/Views/EmptyState.h"
#include "Kelvora/Views/JournalDate.h"
#include "Kelvora/Views/PauseChoices.h"
#include "Kelvora/Views/RecordsWindow.h"
#include "Kelvora/Views/SetupView.h"
#include "Kelvora/Views/Sidebar.h"
#include "Kelvora/Views/StatisticsView.h"
#include "Kelvora/Views/TimelineHeader.h"
#include "Kelvora/Views/TimelineView.h"

namespace brantle {

RecordsView::RecordsView(ViewContext context, QWidget* parent)
    : QStackedWidget(parent),
      context_(context),
      state_(BrowserState::openingOn(dayKey(context.loop.now(), context.loop.currentTimeZoneID()))) {
    setup_ = new SetupView(context_, this);
    addWidget(setup_);

    browserPage_ = new QWidget(this);
    sidebar_ = new Sidebar(browserPage_);
    auto* contentColumn = new QWidget(browserPage_);
    contentColumn->setObjectName(QStringLiteral("paper"));
    contentColumn->setAttribute(Qt::WA_StyledBackground);
    errorBanner_ = new ErrorBanner(contentColumn);
    unreadableBanner_ = new UnreadableFilesBanner(contentColumn);
    body_ = new QStackedWidget(contentColumn);

    auto* timelinePage = new QWidget(body_);
    header_ = new TimelineHeader(timelinePage);
    auto* divider = new QFrame(timelinePage);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("timelineDivider"));
    list_ = new QStackedWidget(timelinePage);
    TimelineView::Actions actions;
    actions.copyText = [this](const InputRecord& record) { return context_.desktop.setClipboardText(record.text()); };
    actions.deleteRecord = [this](const InputRecord& record) { askToDelete({record.id}); };
    actions.openDay = [this](const std::string& day) { navigateTo(day); };
    actions.dayTitle = [this](const std::string& day) {
        return QString::fromStdString(JournalDate::title(day, true, context_.loop.now(), context_.loop.currentTimeZoneID()));
    };
    actions.currentTimeZoneID = [this] { return context_.loop.currentTimeZoneID(); };
    timeline_ = new TimelineView(context_.icons, std::move(actions), list_);
    emptyState_ = new EmptyState(list_);
    list_->addWidget(timeline_);
    list_->addWidget(emptyState_);
    auto* timelineColumn = new QVBoxLayout(timelinePage);
    timelineColumn->setContentsMargins(0, 0, 0, 0);
    timelineColumn->setSpacing(0);
    timelineColumn->addWidget(header_);
    timelineColumn->addWidget(divider);
    timelineColumn->addWidget(list_, 1);

    // Picking an application in the statistics shows its records of every day.
    statistics_ = new StatisticsView(context_.icons, context_.loop, [this](const std::string& appID) {
        navigateTo(std::nullopt);
        chooseApplication(appID);
    }, body_);
    body_->addWidget(timelinePage);
    body_->addWidget(statistics_);

    auto* column = new QVBoxLayout(contentColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(errorBanner_);
    column->addWidget(unreadableBanner_);
    column->addWidget(body_, 1);
    auto* row = new QHBoxLayout(browserPage_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(sidebar_);
    row->addWidget(contentColumn, 1);
    addWidget(browserPage_);

    RecorderController& controller = context_.controller;
    connect(sidebar_, &Sidebar::queryEdited, this, &RecordsView::setQuery);
    connect(sidebar_, &Sidebar::searchFocusChanged, this, [this](bool focused) { state_.searching = focused; });
    connect(sidebar_, &Sidebar::searchEscaped, this, [this] {
        state_.searching = false;
        setQuery(std::string());
        sidebar_->searchField()->clearFocus();
    });
    connect(sidebar_, &Sidebar::allRecordsChosen, this, [this] { navigateTo(std::nullopt); });
    connect(sidebar_, &Sidebar::statisticsChosen, this, &RecordsView::showStatistics);
    connect(sidebar_, &Sidebar::dayChosen, this, [this](const std::string& day) { navigateTo(day); });
    connect(sidebar_, &Sidebar::pauseToggled, this, [&controller] { controller.togglePause(); });
    connect(sidebar_, &Sidebar::pauseForRequested, this, [&controller](PauseLength length) { controller.pauseFor(length); });
    connect(sidebar_, &Sidebar::accessibilityRequested, this, [&controller] { controller.requestAccessibility(); });
    connect(sidebar_, &Sidebar::openFolderRequested, this, [&controller] { controller.openDataFolder(); });
    connect(sidebar_, &Sidebar::settingsRequested, this, &RecordsView::settingsRequested);
    connect(errorBanner_, &ErrorBanner::retryRequested, this, [&controller] { controller.retrySave(); });
    connect(errorBanner_, &ErrorBanner::closeRequested, this, [&controller] { controller.clearError(); });
    connect(unreadableBanner_, &UnreadableFilesBanner::openFolderRequested, this,
            [&controller] { controller.openDataFolder(); });
    connect(unreadableBanner_, &UnreadableFilesBanner::reloadRequested, this, [&controller] { controller.retrySave(); });
    connect(header_, &TimelineHeader::filterChosen, this, &RecordsView::chooseApplication);
    connect(header_, &TimelineHeader::exportRequested, this, &RecordsView::openExport);
    // Ctrl+E works wherever focus is in the window, on the statistics page too.
    auto* exportKeys = new QAction(this);
    exportKeys->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    exportKeys->setShortcutContext(Qt::WindowShortcut);
    connect(exportKeys, &QAction::triggered, this, [this] {
        if (currentWidget() == browserPage_) openExport();
    });
    addAction(exportKeys);
    connect(header_, &TimelineHeader::copyVisibleRequested, this,
            [this, &controller] { (void)controller.copyRecords(content_.visibleRecords(browser_.records())); });
    connect(header_, &TimelineHeader::deleteVisibleRequested, this,
            [this] { askToDelete(content_.visibleIDs(browser_.records())); });
    connect(emptyState_, &EmptyState::actionRequested, this, [this, &controller](EmptyStateKind kind) {
        if (kind == EmptyStateKind::noMatch) {
            state_.query.clear();
            state_.appID.clear();
            refresh();
        } else if (kind == EmptyStateKind::paused) {
            controller.togglePause();
        } else if (kind == EmptyStateKind::noAccessibility) {
            controller.requestAccessibility();
        }
    });
    connect(&context_.signals, &ControllerSignals::changed, this, &RecordsView::controllerChanged);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) refreshDay();
    });

    searchWait_.setInterval(kSearchWaitIntervalMs);
    connect(&searchWait_, &QTimer::timeout, this, [this] {
        if (browser_.canShow(state_)) refresh();
    });
    browser_.setRecords(controller.records());
    scheduleMidnight();
    refresh();
}

void RecordsView::controllerChanged(ControllerProperty property) {
    if (property == ControllerProperty::records) browser_.setRecords(context_.controller.records());
    refresh();
}

void RecordsView::navigateTo(std::optional<std::string> day) {
    brantle::navigate(state_, std::move(day));
    sidebar_->searchField()->clearFocus();
    refresh();
    timeline_->scrollToTop();
}

void RecordsView::showStatistics() {
    // Each visit starts on the last seven days.
    if (!state_.reviewing) statistics_->setWeekOnly(true);
    brantle::navigate(state_, std::nullopt);
    state_.reviewing = true;
    refresh();
}

void RecordsView::setQuery(const std::string& query) {
    const std::string before = trimmedQuery(state_.query);
    editQuery(state_, query);
    refresh();
    if (trimmedQuery(state_.query) != before) timeline_->scrollToTop();
}

void RecordsView::chooseApplication(const std::string& appID) {
    state_.appID = appID;
    refresh();
    timeline_->scrollToTop();
}

void RecordsView::refreshDay() {
    const std::string today = dayKey(context_.loop.now(), context_.loop.currentTimeZoneID());
    if (today == state_.today) return;
    brantle::refreshDay(state_, today);
    refresh();
}

void RecordsView::scheduleMidnight() {
    const std::string zone = context_.loop.currentTimeZoneID();
    const Instant now = context_.loop.now();
    const std::optional<Instant> startOfToday = JournalDate::parse(dayKey(now, zone), zone);
    // A little past the next midnight; at worst an hour early across a daylight-saving change,
    // in which case the day simply has not changed yet and the timer is set again.
    const double delay = startOfToday ? std::max(1.0, *startOfToday + 24 * 3600.0 - now + 1.0) : 3600.0;
    midnight_ = ScopedTimer(context_.loop, context_.loop.scheduleOnce(delay, [this] {
        refreshDay();
        scheduleMidnight();
    }));
}

void RecordsView::askToDelete(std::unordered_set<Uuid> ids) {
    if (ids.empty()) return;
    pendingDeletion_ = std::move(ids);
    auto* dialog = new QMessageBox(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setWindowTitle(QStringLiteral("Brantle"));
    dialog->setText(QStringLiteral("永久删除 ") + QString::number(pendingDeletion_.size()) + QStringLiteral(" 条记录？"));
    dialog->setInformativeText(QStringLiteral("删除后无法恢复，导出的副本不受影响。"));
    QPushButton* remove = dialog->addButton(QStringLiteral("删除"), QMessageBox::DestructiveRole);
    QPushButton* cancel = dialog->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Enter keeps the records; deleting takes a deliberate click.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    connect(remove, &QPushButton::clicked, this, [this] { context_.controller.deleteRecords(pendingDeletion_); });
    // However the dialog goes away, nothing stays pending.
    connect(dialog, &QObject::destroyed, this, [this, dialog] {
        pendingDeletion_.clear();
        if (deletionDialog_ == dialog) deletionDialog_ = nullptr;
    });
    deletionDialog_ = dialog;
    dialog->open();
}

AIImportView* RecordsView::exportSheet() const { return exportSheet_.data(); }

void RecordsView::openExport() {
    if (exportSheet_ || context_.controller.records().empty()) return;
    RecordList records = browser_.records();
    exportSheet_ = new AIImportView(AIImportView::Services{context_.controller, context_.icons, context_.loop}, records,
                                    browser_.searchFacts(),
                                    ExportOpening{state_.day, state_.appID, trimmedQuery(state_.query)}, colors_, this);
    exportSheet_->setAttribute(Qt::WA_DeleteOnClose);
    fitToScreen(*exportSheet_);
    exportSheet_->open();
}

void RecordsView::setColors(const ThemeColors& colors) {
    colors_ = colors;
    statistics_->setColors(colors);
    if (exportSheet_) exportSheet_->setColors(colors);
    setup_->setColors(colors);
    sidebar_->setColors(colors);
    header_->setColors(colors);
    timeline_->setColors(colors);
    emptyState_->setColors(colors);
    errorBanner_->setColors(colors);
    unreadableBanner_->setColors(colors);
}

void RecordsView::refresh() {
    const RecorderController& controller = context_.controller;
    setCurrentWidget(controller.hasCompletedSetup() ? browserPage_ : static_cast<QWidget*>(setup_));
    const Instant now = context_.loop.now();
    const std::string zone = context_.loop.currentTimeZoneID();

    // Until the search facts of a whole journal are ready, a search or all days keep what the
    // timeline showed; the window goes on answering and shows them as soon as they are.
    const bool canShow = browser_.canShow(state_);
    if (canShow) {
        searchWait_.stop();
        content_ = browser_.timeline(state_);
        if (resetFilterIfGone(state_, content_.applications)) content_ = browser_.timeline(state_);
    } else if (!searchWait_.isActive()) {
        searchWait_.start();
    }

    SidebarContent side;
    side.days = browser_.dayList(state_.today);
    const std::string yesterday = yesterdayKey(now, zone);
    side.dayTitle = [today = state_.today, yesterday, now, zone](const std::string& key) {
        return dayRowTitle(key, today, yesterday, now, zone);
    };
    side.selectedDay = state_.reviewing ? std::nullopt : state_.day;
    side.allSelected = !state_.reviewing && !state_.day;
    side.statisticsSelected = state_.reviewing;
    side.query = state_.query;
    side.status = QString::fromStdString(recordingSummary(controller));
    side.isRecording = controller.isRecording();
    side.isDemo = controller.isDemo();
    side.accessibilityGranted = controller.accessibilityGranted();
    side.isPaused = controller.isPaused();
    sidebar_->show(side);

    errorBanner_->show(controller.lastError());
    unreadableBanner_->show(controller.unreadableFiles());
    body_->setCurrentWidget(state_.reviewing ? static_cast<QWidget*>(statistics_) : body_->widget(0));
    if (state_.reviewing && browser_.isSearchReady()) {
        statistics_->setRecords(browser_.records(), [facts = browser_.searchFacts()](size_t position) {
            return facts->characters(position);
        });
    }

    if (!canShow) return;
    TimelineHeaderContent head;
    head.title = timelineTitle(state_, now, zone);
    if (state_.day) {
        if (auto weekday = JournalDate::weekdayLabel(*state_.day, zone)) head.weekday = QString::fromStdString(*weekday);
    }
    head.countLine = countLine(content_.recordCount, content_.characters, content_.applicationCount);
    head.applications = content_.applications;
    head.appID = state_.appID;
    head.filterLabel = filterLabel(state_, content_.applications);
    head.canExport = !controller.records().empty();
    head.visibleCount = content_.recordCount;
    header_->show(head);

    // Only when what it shows changed; the list keeps the record being read in place.
    ShownTimeline shown{browser_.records().identity(), browser_.records().size(), state_.day, state_.appID,
                        trimmedQuery(state_.query)};
    if (shown != shownTimeline_) {
        shownTimeline_ = std::move(shown);
        timeline_->setContent(browser_.records(), content_, !state_.day.has_value());
    }
    if (content_.isEmpty()) {
        emptyState_->show(emptyStateKind(EmptyStateFacts{isFiltered(state_), controller.accessibilityGranted(),
                                                         controller.isPaused(), controller.isDemo()}));
        list_->setCurrentWidget(emptyState_);
    } else {
        list_->setCurrentWidget(timeline_);
    }
}

}  // namespace brantle
