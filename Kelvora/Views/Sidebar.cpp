#include "Kelvora/Views/Sidebar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Kelvora/Views/PauseChoices.h"
#include "Kelvora/Views/Symbols.h"
#include "Kelvora/Views/Theme.h"

namespace brantle {

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("sidebarDivider"));
    line->setFixedHeight(1);
    return line;
}

}  // namespace

SearchField::SearchField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setPlaceholderText(QStringLiteral("搜索全部记录"));
    setAccessibleName(QStringLiteral("搜索全部记录"));
}

bool SearchField::event(QEvent* event) {
    // Ctrl+E exports from anywhere in the window; the line edit's "end of line" must not take it.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_E)) {
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void SearchField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escaped();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SearchField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    Q_EMIT focusChanged(true);
}

void SearchField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Q_EMIT focusChanged(false);
}

Sidebar::Sidebar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sidebar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(222);

    auto* icon = new QLabel(this);
    icon->setPixmap(applicationOwnIcon().pixmap(QSize(45, 45), devicePixelRatioF()));
    icon->setFixedSize(45, 45);
    auto* title = new QLabel(QStringLiteral("Brantle"), this);
    title->setObjectName(QStringLiteral("sidebarTitle"));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 0, 14, 0);
    header->setSpacing(10);
    header->addWidget(icon);
    header->addWidget(title, 1);
    programMenu_ = new QToolButton(this);
    programMenu_->setIcon(tintedSymbol("ellipsis.circle", Qt::white));
    programMenu_->setIconSize(QSize(20, 20));
    programMenu_->setAutoRaise(true);
    programMenu_->setPopupMode(QToolButton::InstantPopup);
    programMenu_->setToolTip(QStringLiteral("Brantle 菜单"));
    programMenu_->setAccessibleName(QStringLiteral("Brantle 菜单"));
    programMenu_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    header->addWidget(programMenu_);

    searchBox_ = new QWidget(this);
    searchBox_->setObjectName(QStringLiteral("searchBox"));
    searchBox_->setAttribute(Qt::WA_StyledBackground);
    auto* glass = new QLabel(searchBox_);
    glass->setPixmap(tintedSymbolPixmap("magnifyingglass", sidebarText(), 14, devicePixelRatioF()));
    search_ = new SearchField(searchBox_);
    clearSearch_ = new QToolButton(searchBox_);
    clearSearch_->setIcon(tintedSymbol("xmark.circle.fill", sidebarText()));
    clearSearch_->setAutoRaise(true);
    clearSearch_->setAccessibleName(QStringLiteral("清空搜索"));
    focusSearch_ = new QPushButton(QStringLiteral("Ctrl+F"), searchBox_);
    focusSearch_->setObjectName(QStringLiteral("shortcutHint"));
    focusSearch_->setAccessibleName(QStringLiteral("搜索记录"));
    focusSearch_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    focusSearch_->setFocusPolicy(Qt::TabFocus);
    auto* searchRow = new QHBoxLayout(searchBox_);
    searchRow->setContentsMargins(9, 5, 6, 5);
    searchRow->setSpacing(6);
    searchRow->addWidget(glass);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clearSearch_);
    searchRow->addWidget(focusSearch_);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { Q_EMIT queryEdited(text.toStdString()); });
    connect(search_, &SearchField::focusChanged, this, [this](bool focused) {
        searchBox_->setProperty("focused", focused);
        searchBox_->setStyleSheet(searchBox_->styleSheet());
        Q_EMIT searchFocusChanged(focused);
    });
    connect(search_, &SearchField::escaped, this, &Sidebar::searchEscaped);
    connect(clearSearch_, &QToolButton::clicked, this, [this] { search_->clear(); });
    connect(focusSearch_, &QPushButton::clicked, this, [this] { search_->setFocus(Qt::ShortcutFocusReason); });

    allRecords_ = new NavigationRow("tray.full", QStringLiteral("全部记录"), this);
    statistics_ = new NavigationRow("chart.bar", QStringLiteral("输入统计"), this);
    connect(allRecords_, &NavigationRow::clicked, this, &Sidebar::allRecordsChosen);
    connect(statistics_, &NavigationRow::clicked, this, &Sidebar::statisticsChosen);

    auto* byDate = new QLabel(QStringLiteral("按日期"), this);
    byDate->setObjectName(QStringLiteral("sidebarHeading"));
    days_ = new DayList(this);
    connect(days_, &DayList::dayChosen, this, &Sidebar::dayChosen);

    dot_ = new QLabel(this);
    dot_->setFixedSize(7, 7);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("sidebarStatus"));
    status_->setWordWrap(true);
    status_->setMaximumHeight(status_->fontMetrics().lineSpacing() * 2 + 2);
    statusButton_ = new QPushButton(this);
    statusButton_->setObjectName(QStringLiteral("sidebarButton"));
    connect(statusButton_, &QPushButton::clicked, this, [this] {
        if (accessibilityGranted_) {
            Q_EMIT pauseToggled();
        } else {
            Q_EMIT accessibilityRequested();
        }
    });
    pauseMenu_ = new QToolButton(this);
    pauseMenu_->setIcon(tintedSymbol("ellipsis", Qt::white));
    pauseMenu_->setAutoRaise(true);
    pauseMenu_->setPopupMode(QToolButton::InstantPopup);
    pauseMenu_->setToolTip(QStringLiteral("定时暂停"));
    pauseMenu_->setAccessibleName(QStringLiteral("定时暂停"));
    auto* pauseChoices = new QMenu(pauseMenu_);
    for (const PauseChoice& choice : kPauseChoices) {
        const PauseLength length = choice.length;
        connect(pauseChoices->addAction(QString::fromUtf8(choice.text)), &QAction::triggered, this,
                [this, length] { Q_EMIT pauseForRequested(length); });
    }
    pauseMenu_->setMenu(pauseChoices);
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(16, 0, 12, 0);
    statusRow->setSpacing(8);
    statusRow->addWidget(dot_);
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(statusButton_);
    statusRow->addWidget(pauseMenu_);

    folder_ = new QPushButton(tintedSymbol("folder", Qt::white), QStringLiteral("本机文件夹"), this);
    folder_->setObjectName(QStringLiteral("sidebarFlat"));
    folder_->setToolTip(QStringLiteral("打开记录文件夹"));
    connect(folder_, &QPushButton::clicked, this, &Sidebar::openFolderRequested);
    demo_ = new QPushButton(tintedSymbol("lock", sidebarText()), QStringLiteral("未记录真实输入"), this);
    demo_->setObjectName(QStringLiteral("demoLabel"));
    demo_->setFocusPolicy(Qt::NoFocus);
    settings_ = new QToolButton(this);
    settings_->setIcon(tintedSymbol("gearshape", Qt::white));
    settings_->setAutoRaise(true);
    settings_->setToolTip(QStringLiteral("设置"));
    settings_->setAccessibleName(QStringLiteral("设置"));
    connect(settings_, &QToolButton::clicked, this, &Sidebar::settingsRequested);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 0, 10, 0);
    footer->addWidget(folder_);
    footer->addWidget(demo_);
    footer->addStretch();
    footer->addWidget(settings_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 18, 0, 12);
    column->setSpacing(10);
    column->addLayout(header);
    auto* searchMargin = new QHBoxLayout;
    searchMargin->setContentsMargins(12, 4, 12, 2);
    searchMargin->addWidget(searchBox_);
    column->addLayout(searchMargin);
    column->addWidget(allRecords_);
    column->addWidget(statistics_);
    column->addWidget(divider(this));
    auto* headingMargin = new QHBoxLayout;
    headingMargin->setContentsMargins(18, 0, 12, 0);
    headingMargin->addWidget(byDate);
    column->addLayout(headingMargin);
    column->addWidget(days_, 1);
    column->addWidget(divider(this));
    column->addLayout(statusRow);
    column->addLayout(footer);

    setColors(themeColors(Appearance::light));
    QPalette searchPalette = search_->palette();
    searchPalette.setColor(QPalette::PlaceholderText, sidebarText());
    search_->setPalette(searchPalette);
}

void Sidebar::setColors(const ThemeColors& colors) {
    setStyleSheet(QStringLiteral(
                      "#sidebar { background: %1; color: white; }"
                      "#sidebar QLabel { color: white; background: transparent; }"
                      "#sidebarTitle { font-size: %3; font-weight: 600; }"
                      "#sidebarHeading { color: %2; font-size: %4; font-weight: 500; }"
                      "#sidebarStatus { font-size: %4; }"
                      "#sidebarDivider { background: rgba(255, 255, 255, 31); }"
                      "#searchBox { background: rgba(255, 255, 255, 26); border-radius: 8px;"
                      "  border: 1px solid rgba(255, 255, 255, 23); }"
                      "#searchBox[focused=\"true\"] { border: 1px solid rgba(255, 255, 255, 140); }"
                      "#searchBox QLineEdit { background: transparent; color: white; font-size: %5; }"
                      "#shortcutHint { color: %2; font-size: %6; background: rgba(255, 255, 255, 20);"
                      "  border: none; border-radius: 4px; padding: 1px 5px; }"
                      "#sidebarButton { color: white; background: rgba(255, 255, 255, 30);"
                      "  border: 1px solid rgba(255, 255, 255, 60); border-radius: 6px; padding: 3px 10px; }"
                      "#sidebarFlat { color: white; background: transparent; border: none; padding: 4px; }"
                      "#demoLabel { color: %2; background: transparent; border: none; padding: 4px; font-size: %4; }"
                      "QToolButton { border: none; }"
                      "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
                      "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 50); border-radius: 3px; min-height: 24px; }"
                      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                      .arg(cssColor(colors.sidebarColor), cssColor(sidebarText()), cssTextSize(19), cssTextSize(12),
                           cssTextSize(13), cssTextSize(11)));
}

void Sidebar::show(const SidebarContent& content) {
    const QString query = QString::fromStdString(content.query);
    if (search_->text() != query) search_->setText(query);
    clearSearch_->setVisible(!query.isEmpty());
    focusSearch_->setVisible(query.isEmpty());

    allRecords_->setSelected(content.allSelected);
    statistics_->setSelected(content.statisticsSelected);
    days_->show(content.days, content.dayTitle, content.selectedDay);

    const QColor dot = content.isRecording ? QColor(0x5c, 0xd6, 0xb0) : QColor(0xf0, 0x9a, 0x3e);
    const QString dotStyle = QStringLiteral("background: %1; border-radius: 3px;").arg(dot.name());
    if (dot_->styleSheet() != dotStyle) dot_->setStyleSheet(dotStyle);
    status_->setText(content.status);
    accessibilityGranted_ = content.accessibilityGranted;
    statusButton_->setVisible(!content.isDemo);
    pauseMenu_->setVisible(!content.isDemo && content.accessibilityGranted);
    statusButton_->setText(content.accessibilityGranted ? (content.isPaused ? QStringLiteral("继续") : QStringLiteral("暂停"))
                                                        : QStringLiteral("授权"));
    folder_->setVisible(!content.isDemo);
    demo_->setVisible(content.isDemo);
}


}  // namespace brantle
