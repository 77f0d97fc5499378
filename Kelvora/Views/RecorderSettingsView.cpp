#include "Kelvora/Views/RecorderSettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Kelvora/Views/ApplicationAccessibilityRow.h"
#include "Kelvora/Views/PauseChoices.h"
#include "Kelvora/Views/PermissionRow.h"
#include "Kelvora/Views/SelectExcludedApp.h"
#include "Kelvora/Views/Symbols.h"

namespace brantle {

namespace {

QLabel* smallSecondary(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("secondaryText"));
    QFont font = label->font();
    font.setPointSizeF(textPoints(12));
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QGroupBox* section(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("formSection"));
    return box;
}

}  // namespace

RecorderSettingsView::RecorderSettingsView(ViewContext context, QWidget* parent) : QWidget(parent), context_(context) {
    form_ = new QWidget(this);
    auto* column = new QVBoxLayout(form_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    QGroupBox* recording = section(QStringLiteral("记录"), form_);
    auto* recordingColumn = new QVBoxLayout(recording);
    launchAtLogin_ = new QCheckBox(QStringLiteral("登录时自动启动"), recording);
    // The switch always shows the controller's value; a refused change springs back.
    connect(launchAtLogin_, &QCheckBox::clicked, this, [this](bool on) {
        context_.controller.setLaunchAtLogin(on);
        refresh();
    });
    recordingColumn->addWidget(launchAtLogin_);
    auto* pauseRow = new QHBoxLayout;
    recordingStatus_ = new QLabel(recording);
    recordingStatus_->setWordWrap(true);
    pauseRow->addWidget(recordingStatus_, 1);
    pauseButton_ = new QPushButton(recording);
    auto* pauseMenu = new QMenu(pauseButton_);
    plainPause_ = addPauseActions(*pauseMenu, context_.controller);
    pauseButton_->setMenu(pauseMenu);
    pauseRow->addWidget(pauseButton_);
    recordingColumn->addLayout(pauseRow);
    auto* retentionRow = new QHBoxLayout;
    retentionRow->addWidget(new QLabel(QStringLiteral("保留记录"), recording));
    retentionRow->addStretch();
    retention_ = new QComboBox(recording);
    for (const int days : kRetentionChoices) {
        retention_->addItem(days == kKeepForever ? QStringLiteral("永久保留") : QString::number(days) + QStringLiteral(" 天"), days);
    }
    connect(retention_, &QComboBox::activated, this, [this](int index) { chooseRetention(retention_->itemData(index).toInt()); });
    retentionRow->addWidget(retention_);
    recordingColumn->addLayout(retentionRow);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("保存位置"), recording));
    folderRow->addStretch();
    openFolder_ = new QPushButton(QStringLiteral("打开记录文件夹"), recording);
    connect(openFolder_, &QPushButton::clicked, this, [this] { context_.controller.openDataFolder(); });
    folderRow->addWidget(openFolder_);
    recordingColumn->addLayout(folderRow);
    recordingColumn->addWidget(smallSecondary(QStringLiteral("每日记录以 Markdown 明文保存在本机，分享前请检查内容。"), recording));
    column->addWidget(recording);

    QGroupBox* permissions = section(QStringLiteral("权限"), form_);
    auto* permissionColumn = new QVBoxLayout(permissions);
    permissionColumn->setContentsMargins(0, 0, 0, 8);
    accessibility_ = new PermissionRow(QStringLiteral("辅助功能"), QStringLiteral("读取你输入的文字。"), permissions);
    inputMonitoring_ =
        new PermissionRow(QStringLiteral("输入监控（可选）"), QStringLiteral("未开启时，粘贴识别会受限。"), permissions);
    connect(accessibility_, &PermissionRow::enableRequested, this, [this] { context_.controller.requestAccessibility(); });
    connect(inputMonitoring_, &PermissionRow::enableRequested, this,
            [this] { context_.controller.requestInputMonitoring(); });
    inputMonitoring_->setUnavailableReason(inputMonitoringLimit(qEnvironmentVariable("XDG_SESSION_TYPE")));
    permissionColumn->addWidget(accessibility_);
    permissionColumn->addWidget(inputMonitoring_);
    auto* clipboardRow = new QHBoxLayout;
    clipboardRow->setContentsMargins(16, 0, 16, 8);
    auto* clipboardTexts = new QVBoxLayout;
    clipboardTexts->addWidget(new QLabel(QStringLiteral("剪贴板（可选）"), permissions));
    clipboardDescription_ = smallSecondary(QString(), permissions);
    clipboardTexts->addWidget(clipboardDescription_);
    clipboardRow->addLayout(clipboardTexts, 1);
    checkClipboard_ = new QPushButton(QStringLiteral("检查访问"), permissions);
    connect(checkClipboard_, &QPushButton::clicked, this, [this] { context_.controller.requestClipboardAccess(); });
    clipboardRow->addWidget(checkClipboard_);
    permissionColumn->addLayout(clipboardRow);
    if (context_.applicationAccessibility) {
        applicationAccessibility_ = new ApplicationAccessibilityRow(*context_.applicationAccessibility, permissions);
        permissionColumn->addWidget(applicationAccessibility_);
    }
    column->addWidget(permissions);

    QGroupBox* excluded = section(QStringLiteral("不记录这些应用"), form_);
    auto* excludedColumn = new QVBoxLayout(excluded);
    exclusionList_ = new QWidget(excluded);
    exclusionRows_ = new QVBoxLayout(exclusionList_);
    exclusionRows_->setContentsMargins(0, 0, 0, 0);
    excludedColumn->addWidget(exclusionList_);
    addApplication_ = new QPushButton(QStringLiteral("添加应用…"), excluded);
    connect(addApplication_, &QPushButton::clicked, this,
            [this] { selectExcludedApp(context_, this); });
    excludedColumn->addWidget(addApplication_, 0, Qt::AlignLeft);
    suggestionList_ = new QWidget(excluded);
    suggestionRows_ = new QVBoxLayout(suggestionList_);
    suggestionRows_->setContentsMargins(0, 8, 0, 0);
    excludedColumn->addWidget(suggestionList_);
    column->addWidget(excluded);
    column->addWidget(smallSecondary(QStringLiteral("此前保存的记录会保留。"), form_));
    column->addStretch();

    // The list of excluded applications grows: the form scrolls instead of the window growing
    // off a small screen.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(form_);
    scroll->viewport()->setAutoFillBackground(false);
    form_->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    setMinimumSize(420, 360);

    connect(&context_.signals, &ControllerSignals::changed, this, [this] { refresh(); });
    setColors(themeColors(Appearance::light));
    refresh();
}

void RecorderSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    context_.controller.refreshPermissions();
    // Applications installed since the last look show up as suggestions.
    context_.controller.refreshSuggestedExclusions();
}

void RecorderSettingsView::setColors(const ThemeColors& colors) {
    accessibility_->setColors(colors);
    inputMonitoring_->setColors(colors);
    addApplication_->setIcon(tintedSymbol("plus", colors.journalTint));
    form_->setStyleSheet(QStringLiteral("#formSection { background: %1; border-radius: 10px; margin-top: 22px;"
                                        "  padding: 10px 6px 6px 6px; border: none; }"
                                        "#formSection::title { subcontrol-origin: margin; left: 6px; top: 0px; }")
                             .arg(cssColor(colors.journalSurface)));
    exclusionsShown_ = false;
    suggestionsShown_ = false;
    rebuildExclusions();
    rebuildSuggestions();
}

void RecorderSettingsView::refresh() {
    const RecorderController& controller = context_.controller;
    form_->setEnabled(!controller.isDemo());
    launchAtLogin_->setChecked(controller.launchAtLogin());
    recordingStatus_->setText(QString::fromStdString(recordingSummary(controller)));
    pauseButton_->setText(plainPauseText(controller) + QStringLiteral("…"));
    pauseButton_->setEnabled(controller.hasCompletedSetup() && controller.accessibilityGranted());
    plainPause_->setText(plainPauseText(controller));
    // A number of days set outside this window still shows as it is.
    int retentionIndex = retention_->findData(controller.retentionDays());
    if (retentionIndex < 0) {
        retention_->addItem(QString::number(controller.retentionDays()) + QStringLiteral(" 天"), controller.retentionDays());
        retentionIndex = retention_->count() - 1;
    }
    retention_->setCurrentIndex(retentionIndex);
    accessibility_->setGranted(controller.accessibilityGranted());
    inputMonitoring_->setGranted(controller.inputMonitoringGranted());
    clipboardDescription_->setText(QString::fromStdString(controller.clipboardAccessDescription()));
    rebuildExclusions();
    rebuildSuggestions();
}

void RecorderSettingsView::rebuildExclusions() {
    const std::vector<AppIdentity>& apps = context_.controller.excludedApps();
    if (exclusionsShown_ && apps == shownExclusions_) return;
    exclusionsShown_ = true;
    shownExclusions_ = apps;
    while (QLayoutItem* item = exclusionRows_->takeAt(0)) {
        // The row's button may be the sender of the change that rebuilds the list.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    if (apps.empty()) {
        exclusionRows_->addWidget(smallSecondary(QStringLiteral("尚未排除应用"), exclusionList_));
        return;
    }
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    for (const AppIdentity& app : apps) {
        auto* row = new QWidget(exclusionList_);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->addWidget(new ApplicationIcon(context_.icons, app, 22, row));
        layout->addWidget(new QLabel(QString::fromStdString(app.name), row), 1);
        auto* restore = new QPushButton(row);
        restore->setObjectName(QStringLiteral("restoreButton"));
        restore->setFlat(true);
        restore->setIcon(tintedSymbol("minus.circle", secondary));
        const QString label = QStringLiteral("恢复记录") + QString::fromStdString(app.name);
        restore->setToolTip(label);
        restore->setAccessibleName(label);
        const std::string bundleID = app.bundleID;
        connect(restore, &QPushButton::clicked, this, [this, bundleID] { context_.controller.removeExclusion(bundleID); });
        layout->addWidget(restore);
        exclusionRows_->addWidget(row);
    }
}

void RecorderSettingsView::chooseRetention(int keepDays) {
    RecorderController& controller = context_.controller;
    if (keepDays == controller.retentionDays()) return;
    const RetentionPlan plan = controller.retentionPlan(keepDays);
    if (plan.empty()) {
        controller.setRetentionDays(keepDays);
        refresh();
        return;
    }
    if (retentionDialog_) retentionDialog_->close();
    auto* dialog = new QMessageBox(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setWindowTitle(QStringLiteral("Brantle"));
    dialog->setText(QStringLiteral("只保留最近 %1 天的记录？").arg(keepDays));
    dialog->setInformativeText(QStringLiteral("将永久删除 ") + QString::fromStdString(describeRetentionPlan(plan)) +
                               QStringLiteral("，删除后无法恢复。此后每天自动删除更早的记录，无法读取的文件不会被删除。"));
    QPushButton* remove = dialog->addButton(QStringLiteral("删除"), QMessageBox::DestructiveRole);
    dialog->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    connect(remove, &QPushButton::clicked, this, [this, keepDays] { context_.controller.setRetentionDays(keepDays); });
    // However the dialog is answered, the box shows the setting as it now is.
    connect(dialog, &QDialog::finished, this, [this] { refresh(); });
    connect(dialog, &QObject::destroyed, this, [this, dialog] {
        if (retentionDialog_ == dialog) retentionDialog_ = nullptr;
    });
    retentionDialog_ = dialog;
    dialog->open();
}

void RecorderSettingsView::rebuildSuggestions() {
    const std::vector<AppIdentity>& apps = context_.controller.suggestedExclusions();
    if (suggestionsShown_ && apps == shownSuggestions_) return;
    suggestionsShown_ = true;
    shownSuggestions_ = apps;
    while (QLayoutItem* item = suggestionRows_->takeAt(0)) {
        // The row's button may be the sender of the change that rebuilds the list.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    suggestionList_->setVisible(!apps.empty());
    if (apps.empty()) return;
    suggestionRows_->addWidget(smallSecondary(QStringLiteral("建议排除：这些应用常用来保存密码"), suggestionList_));
    for (const AppIdentity& app : apps) {
        auto* row = new QWidget(suggestionList_);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->addWidget(new ApplicationIcon(context_.icons, app, 22, row));
        layout->addWidget(new QLabel(QString::fromStdString(app.name), row), 1);
        auto* exclude = new QPushButton(QStringLiteral("不记录"), row);
        exclude->setObjectName(QStringLiteral("excludeSuggestionButton"));
        exclude->setAccessibleName(QStringLiteral("不记录") + QString::fromStdString(app.name));
        connect(exclude, &QPushButton::clicked, this, [this, app] { context_.controller.excludeApps({app}); });
        layout->addWidget(exclude);
        suggestionRows_->addWidget(row);
    }
}

std::vector<QPushButton*> RecorderSettingsView::suggestionButtons() const {
    std::vector<QPushButton*> buttons;
    for (QPushButton* button : suggestionList_->findChildren<QPushButton*>(QStringLiteral("excludeSuggestionButton"))) {
        buttons.push_back(button);
    }
    return buttons;
}

std::vector<QPushButton*> RecorderSettingsView::restoreButtons() const {
    std::vector<QPushButton*> buttons;
    for (QPushButton* button : exclusionList_->findChildren<QPushButton*>(QStringLiteral("restoreButton"))) {
        buttons.push_back(button);
    }
    return buttons;
}

}  // namespace brantle
