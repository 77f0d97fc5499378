#include "Kelvora/Views/PermissionRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Kelvora/Views/Symbols.h"

namespace brantle {

PermissionRow::PermissionRow(const QString& title, const QString& detail, QWidget* parent) : QWidget(parent) {
    setAccessibleName(title);
    auto* titleLabel = new QLabel(title, this);
    QFont titleFont = titleLabel->font();
    titleFont.setPointSizeF(textPoints(13));
    titleFont.setWeight(QFont::Medium);
    titleLabel->setFont(titleFont);
    auto* detailLabel = new QLabel(detail, this);
    detailLabel->setObjectName(QStringLiteral("secondaryText"));
    QFont detailFont = detailLabel->font();
    detailFont.setPointSizeF(textPoints(12));
    detailLabel->setFont(detailFont);
    limit_ = new QLabel(this);
    limit_->setObjectName(QStringLiteral("secondaryText"));
    limit_->setFont(detailFont);
    limit_->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addWidget(titleLabel);
    texts->addWidget(detailLabel);
    texts->addWidget(limit_);

    grantedIcon_ = new QLabel(this);
    grantedLabel_ = new QLabel(QStringLiteral("已开启"), this);
    grantedLabel_->setFont(detailFont);
    enable_ = new QPushButton(QStringLiteral("开启"), this);
    enable_->setAccessibleName(QStringLiteral("开启") + title);
    connect(enable_, &QPushButton::clicked, this, &PermissionRow::enableRequested);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    row->addLayout(texts, 1);
    row->addWidget(grantedIcon_);
    row->addWidget(grantedLabel_);
    row->addWidget(enable_);
    setColors(themeColors(Appearance::light));
    setGranted(false);
}

void PermissionRow::setGranted(bool granted) {
    granted_ = granted;
    grantedIcon_->setVisible(granted);
    grantedLabel_->setVisible(granted);
    enable_->setVisible(!granted && unavailableReason_.isEmpty());
    limit_->setText(unavailableReason_);
    limit_->setVisible(!granted && !unavailableReason_.isEmpty());
}

void PermissionRow::setUnavailableReason(const QString& reason) {
    unavailableReason_ = reason;
    setGranted(granted_);
}

QString inputMonitoringLimit(const QString& sessionType) {
    if (sessionType == QStringLiteral("wayland")) {
        return QStringLiteral("Wayland 会话不让程序读取其他应用的按键，这里无法开启。粘贴只能从剪贴板识别，部分粘贴可能记成输入。");
    }
    return QStringLiteral("当前会话没有可读取的 X11 按键，这里无法开启。粘贴只能从剪贴板识别，部分粘贴可能记成输入。");
}

void PermissionRow::setColors(const ThemeColors& colors) {
    grantedIcon_->setPixmap(tintedSymbolPixmap("checkmark.circle.fill", colors.journalTint, 14, devicePixelRatioF()));
    grantedLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.journalTint)));
}

}  // namespace brantle
