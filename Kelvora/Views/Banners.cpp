#include "Kelvora/Views/Banners.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include "Kelvora/Views/Symbols.h"

namespace brantle {

namespace {

QHBoxLayout* bannerRow(QWidget* banner) {
    banner->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    return row;
}

QString bannerStyle(const ThemeColors& colors) {
    return QStringLiteral("background: %1;").arg(cssColor(colors.journalAccent, 0.1));
}

}  // namespace

QString unreadableFilesText(size_t count) {
    return QStringLiteral("有 ") + QString::number(count) + QStringLiteral(" 个日文件无法读取，原文件已保留。");
}

ErrorBanner::ErrorBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("banner"));
    icon_ = new QLabel(this);
    text_ = new QLabel(this);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setWordWrap(true);
    retry_ = new QPushButton(QStringLiteral("重试"), this);
    close_ = new QPushButton(QStringLiteral("关闭"), this);
    connect(retry_, &QPushButton::clicked, this, &ErrorBanner::retryRequested);
    connect(close_, &QPushButton::clicked, this, &ErrorBanner::closeRequested);
    QHBoxLayout* row = bannerRow(this);
    row->addWidget(icon_);
    row->addWidget(text_, 1);
    row->addWidget(retry_);
    row->addWidget(close_);
    setColors(themeColors(Appearance::light));
}

void ErrorBanner::setColors(const ThemeColors& colors) {
    setStyleSheet(QStringLiteral("#banner { %1 } #banner QLabel { background: transparent; }").arg(bannerStyle(colors)));
    icon_->setPixmap(tintedSymbolPixmap("exclamationmark.triangle", colors.journalAccent, 18, devicePixelRatioF()));
}

void ErrorBanner::show(const std::optional<std::string>& error) {
    setVisible(error.has_value());
    text_->setText(error ? QString::fromStdString(*error) : QString());
}

UnreadableFilesBanner::UnreadableFilesBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("banner"));
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    openFolder_ = new QPushButton(QStringLiteral("打开文件夹"), this);
    reload_ = new QPushButton(QStringLiteral("重新读取"), this);
    connect(openFolder_, &QPushButton::clicked, this, &UnreadableFilesBanner::openFolderRequested);
    connect(reload_, &QPushButton::clicked, this, &UnreadableFilesBanner::reloadRequested);
    QHBoxLayout* row = bannerRow(this);
    row->addWidget(text_, 1);
    row->addWidget(openFolder_);
    row->addWidget(reload_);
    setColors(themeColors(Appearance::light));
}

void UnreadableFilesBanner::setColors(const ThemeColors& colors) {
    setStyleSheet(QStringLiteral("#banner { %1 } #banner QLabel { background: transparent; }").arg(bannerStyle(colors)));
}

void UnreadableFilesBanner::show(const std::vector<std::string>& files) {
    setVisible(!files.empty());
    text_->setText(unreadableFilesText(files.size()));
    QStringList names;
    for (const std::string& file : files) names << QString::fromStdString(file);
    text_->setToolTip(names.join(u'\n'));
    setToolTip(names.join(u'\n'));
}

}  // namespace brantle
