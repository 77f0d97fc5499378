#include "Kelvora/Views/SetupView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include "Kelvora/Views/ApplicationAccessibilityRow.h"
#include "Kelvora/Views/PermissionRow.h"
#include "Kelvora/Views/SelectExcludedApp.h"
#include "Kelvora/Views/Symbols.h"

namespace brantle {

namespace {

QLabel* textLabel(const QString& text, int pixels, QWidget* parent, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text, parent);
    label->setFont(sized(label->font(), pixels, weight));
    label->setWordWrap(true);
    return label;
}

}  // namespace

bool canStartRecording(bool accessibilityGranted, bool hasError) { return accessibilityGranted && !hasError; }

QString exclusionSummary(const std::vector<AppIdentity>& apps) {
    if (apps.empty()) return QStringLiteral("建议排除常用来输入敏感信息的应用。");
    QStringList names;
    for (const AppIdentity& app : apps) names << QString::fromStdString(app.name);
    return names.join(QStringLiteral("、"));
}

SetupView::SetupView(ViewContext context, QWidget* parent) : QWidget(parent), context_(context) {
    // Left: the program and its promise, on dark green.
    leftColumn_ = new QWidget(this);
    leftColumn_->setObjectName(QStringLiteral("setupBrand"));
    leftColumn_->setAttribute(Qt::WA_StyledBackground);
    leftColumn_->setFixedWidth(286 + 64);
    leftColumn_->setStyleSheet(QStringLiteral("#setupBrand { background: rgb(17, 64, 59); }"
                                              "#setupBrand QLabel { color: white; background: transparent; }"));
    auto* icon = new QLabel(leftColumn_);
    icon->setPixmap(applicationOwnIcon().pixmap(QSize(105, 105), devicePixelRatioF()));
    auto* left = new QVBoxLayout(leftColumn_);
    left->setContentsMargins(32, 70, 32, 46);
    left->setSpacing(15);
    left->addWidget(icon);
    left->addWidget(textLabel(QStringLiteral("Brantle"), 30, leftColumn_, QFont::DemiBold));
    left->addWidget(textLabel(QStringLiteral("按日期和应用，找回写过的话。"), 14, leftColumn_));
    left->addStretch();
    auto* privacy = new QHBoxLayout;
    auto* lock = new QLabel(leftColumn_);
    lock->setPixmap(tintedSymbolPixmap("lock", QColor(255, 255, 255, 217), 14, devicePixelRatioF()));
    auto* privacyText = textLabel(QStringLiteral("仅保存在这台电脑上"), 13, leftColumn_);
    privacyText->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 217);"));
    privacy->addWidget(lock);
    privacy->addWidget(privacyText, 1);
    left->addLayout(privacy);

    // Right: the choices.
    auto* content = new QWidget;
    content->setMaximumWidth(495 + 64);
    auto* right = new QVBoxLayout(content);
    right->setContentsMargins(32, 32, 32, 32);
    right->setSpacing(19);
    right->addWidget(textLabel(QStringLiteral("开始前，选择记录范围"), 23, content, QFont::DemiBold));
    auto* intro = textLabel(QStringLiteral("开启后，会读取其他应用中可访问的输入框，把新输入和草稿明文保存在本机。"
                                           "关窗后仍会记录，可随时从菜单栏暂停。"),
                            13, content);
    intro->setObjectName(QStringLiteral("secondaryText"));
    right->addWidget(intro);

    card_ = new QWidget(content);
    card_->setObjectName(QStringLiteral("surfaceCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    auto* cardColumn = new QVBoxLayout(card_);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    accessibility_ = new PermissionRow(QStringLiteral("辅助功能"), QStringLiteral("允许读取输入框中的文字。"), card_);
    connect(accessibility_, &PermissionRow::enableRequested, this, [this] { context_.controller.requestAccessibility(); });
    cardColumn->addWidget(accessibility_);
    auto* divider = new QFrame(card_);
    divider->setObjectName(QStringLiteral("cardDivider"));
    divider->setFixedHeight(1);
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(16, 0, 0, 0);
    dividerRow->addWidget(divider);
    cardColumn->addLayout(dividerRow);
    auto* exclusionRow = new QHBoxLayout;
    exclusionRow->setContentsMargins(16, 16, 16, 16);
    auto* exclusionTexts = new QVBoxLayout;
    exclusionTexts->setSpacing(5);
    exclusionTexts->addWidget(textLabel(QStringLiteral("排除应用"), 13, card_, QFont::Medium));
    exclusions_ = textLabel(QString(), 12, card_);
    exclusions_->setObjectName(QStringLiteral("secondaryText"));
    exclusionTexts->addWidget(exclusions_);
    exclusionRow->addLayout(exclusionTexts, 1);
    addExclusion_ = new QPushButton(QStringLiteral("添加…"), card_);
    connect(addExclusion_, &QPushButton::clicked, this,
            [this] { selectExcludedApp(context_, this); });
    exclusionRow->addWidget(addExclusion_);
    cardColumn->addLayout(exclusionRow);
    suggestions_ = new QWidget(card_);
    suggestionRows_ = new QVBoxLayout(suggestions_);
    suggestionRows_->setContentsMargins(16, 0, 16, 16);
    suggestionRows_->setSpacing(6);
    cardColumn->addWidget(suggestions_);
    if (context_.applicationAccessibility) {
        applicationAccessibility_ = new ApplicationAccessibilityRow(*context_.applicationAccessibility, card_);
        cardColumn->addWidget(applicationAccessibility_);
    }
    right->addWidget(card_);

    // The optional permissions, collapsed at first.
    auto* disclosure = new QToolButton(content);
    disclosure->setText(QStringLiteral("识别粘贴来源（可选）"));
    disclosure->setCheckable(true);
    disclosure->setArrowType(Qt::RightArrow);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setAutoRaise(true);
    auto* optional = new QWidget(content);
    auto* optionalColumn = new QVBoxLayout(optional);
    optionalColumn->setContentsMargins(0, 0, 0, 0);
    inputMonitoring_ = new PermissionRow(QStringLiteral("输入监控"), QStringLiteral("识别粘贴操作。"), optional);
    clipboard_ = new PermissionRow(QStringLiteral("剪贴板"), QStringLiteral("核对粘贴的文字。"), optional);
    connect(inputMonitoring_, &PermissionRow::enableRequested, this,
            [this] { context_.controller.requestInputMonitoring(); });
    inputMonitoring_->setUnavailableReason(inputMonitoringLimit(qEnvironmentVariable("XDG_SESSION_TYPE")));
    connect(clipboard_, &PermissionRow::enableRequested, this, [this] { context_.controller.requestClipboardAccess(); });
    optionalColumn->addWidget(inputMonitoring_);
    optionalColumn->addWidget(clipboard_);
    optional->setVisible(false);
    connect(disclosure, &QToolButton::toggled, this, [disclosure, optional](bool open) {
        disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        optional->setVisible(open);
    });
    right->addWidget(disclosure);
    right->addWidget(optional);

    auto* caution = textLabel(QStringLiteral("密码框会跳过，普通输入框里的敏感文字仍可能被保存。"), 12, content);
    caution->setObjectName(QStringLiteral("secondaryText"));
    right->addWidget(caution);

    errorRow_ = new QWidget(content);
    auto* errorLayout = new QHBoxLayout(errorRow_);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    error_ = textLabel(QString(), 13, errorRow_);
    error_->setObjectName(QStringLiteral("accentText"));
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    retry_ = new QPushButton(QStringLiteral("重试"), errorRow_);
    connect(retry_, &QPushButton::clicked, this, [this] { context_.controller.retrySave(); });
    errorLayout->addWidget(error_, 1);
    errorLayout->addWidget(retry_);
    right->addWidget(errorRow_);

    auto* decision = new QHBoxLayout;
    lookFirst_ = new QPushButton(QStringLiteral("先看看"), content);
    start_ = new QPushButton(QStringLiteral("开始记录"), content);
    start_->setObjectName(QStringLiteral("prominent"));
    for (QPushButton* button : {lookFirst_, start_}) button->setMinimumHeight(34);
    connect(lookFirst_, &QPushButton::clicked, this, [this] { finish(false); });
    connect(start_, &QPushButton::clicked, this, [this] { finish(true); });
    decision->addWidget(lookFirst_);
    decision->addStretch();
    decision->addWidget(start_);
    right->addLayout(decision);
    right->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* centring = new QWidget;
    auto* centringRow = new QHBoxLayout(centring);
    centringRow->setContentsMargins(0, 0, 0, 0);
    centringRow->addStretch();
    centringRow->addWidget(content, 10);
    centringRow->addStretch();
    scroll->setWidget(centring);
    scroll->viewport()->setAutoFillBackground(false);
    centring->setAutoFillBackground(false);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(leftColumn_);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addStretch();
    rightColumn->addWidget(scroll, 100);
    rightColumn->addStretch();
    scroll->setMaximumHeight(540 + 100);
    row->addLayout(rightColumn, 1);

    connect(&context_.signals, &ControllerSignals::changed, this, [this] { refresh(); });
    refresh();
}

void SetupView::setColors(const ThemeColors& colors) {
    for (PermissionRow* row : {accessibility_, inputMonitoring_, clipboard_}) row->setColors(colors);
    card_->setStyleSheet(QStringLiteral("#surfaceCard { background: %1; border-radius: 13px; }"
                                        "#cardDivider { background: rgba(128, 128, 128, 50); }")
                             .arg(cssColor(colors.journalSurface)));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.journalAccent)));
}

void SetupView::refresh() {
    const RecorderController& controller = context_.controller;
    accessibility_->setGranted(controller.accessibilityGranted());
    inputMonitoring_->setGranted(controller.inputMonitoringGranted());
    clipboard_->setGranted(controller.clipboardAccessGranted());
    exclusions_->setText(exclusionSummary(controller.excludedApps()));
    errorRow_->setVisible(controller.lastError().has_value());
    error_->setText(QString::fromStdString(controller.lastError().value_or(std::string())));
    start_->setEnabled(canStartRecording(controller.accessibilityGranted(), controller.lastError().has_value()));
    rebuildSuggestions();
}

void SetupView::rebuildSuggestions() {
    const std::vector<AppIdentity>& apps = context_.controller.suggestedExclusions();
    if (apps == shownSuggestions_ && !apps.empty() == suggestions_->isVisibleTo(this)) return;
    shownSuggestions_ = apps;
    while (QLayoutItem* item = suggestionRows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    suggestions_->setVisible(!apps.empty());
    if (apps.empty()) return;
    auto* heading = textLabel(QStringLiteral("这些应用常用来保存密码，建议不记录："), 12, suggestions_);
    heading->setObjectName(QStringLiteral("secondaryText"));
    suggestionRows_->addWidget(heading);
    for (const AppIdentity& app : apps) {
        auto* box = new QCheckBox(QString::fromStdString(app.name), suggestions_);
        box->setObjectName(QStringLiteral("suggestedExclusion"));
        box->setProperty("bundleID", QString::fromStdString(app.bundleID));
        box->setChecked(!unticked_.contains(app.bundleID));
        connect(box, &QCheckBox::toggled, this, [this, id = app.bundleID](bool ticked) {
            if (ticked) {
                unticked_.erase(id);
            } else {
                unticked_.insert(id);
            }
        });
        suggestionRows_->addWidget(box);
    }
}

std::vector<QCheckBox*> SetupView::suggestionBoxes() const {
    std::vector<QCheckBox*> boxes;
    for (int index = 0; index < suggestionRows_->count(); ++index) {
        auto* box = qobject_cast<QCheckBox*>(suggestionRows_->itemAt(index)->widget());
        if (box) boxes.push_back(box);
    }
    return boxes;
}

void SetupView::finish(bool startRecording) {
    std::vector<AppIdentity> ticked;
    for (const AppIdentity& app : context_.controller.suggestedExclusions()) {
        if (!unticked_.contains(app.bundleID)) ticked.push_back(app);
    }
    context_.controller.excludeApps(ticked);
    context_.controller.finishSetup(startRecording);
}

}  // namespace brantle
