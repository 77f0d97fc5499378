#include "Kelvora/Views/ApplicationAccessibilityRow.h"

#include <QCheckBox>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include "Kelvora/Views/Theme.h"

namespace brantle {

QString applicationAccessibilityOutcome(const linux_capture::ApplicationAccessibilityChange& change) {
    QStringList lines;
    if (!change.restartNeeded.empty()) {
        QStringList names;
        for (const std::string& name : change.restartNeeded) names << QString::fromStdString(name);
        lines << QStringLiteral("重新启动 %1 后可记录。").arg(names.join(QStringLiteral("、")));
    }
    if (change.loginNeeded) lines << QStringLiteral("Firefox 和 Qt 应用在重新登录后可记录。");
    if (lines.isEmpty()) lines << QStringLiteral("之后启动的浏览器和应用可被记录。");
    return lines.join(QLatin1Char('\n'));
}

ApplicationAccessibilityRow::ApplicationAccessibilityRow(linux_capture::ApplicationAccessibilitySwitch& accessibility,
                                                         QWidget* parent)
    : QWidget(parent), accessibility_(accessibility) {
    toggle_ = new QCheckBox(QStringLiteral("让浏览器和其他应用可被记录"), this);
    toggle_->setFont(sized(toggle_->font(), 13, QFont::Medium));
    auto* detail = new QLabel(QStringLiteral("为 Chromium、Chrome 和 Electron 应用的启动项加上辅助功能参数，"
                                             "为 Firefox 和 Qt 应用设置会话变量。关闭后恢复原样。"),
                              this);
    outcome_ = new QLabel(this);
    for (QLabel* label : {detail, outcome_}) {
        label->setObjectName(QStringLiteral("secondaryText"));
        label->setFont(sized(label->font(), 12));
        label->setWordWrap(true);
    }
    outcome_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(5);
    column->addWidget(toggle_);
    column->addWidget(detail);
    column->addWidget(outcome_);
    connect(toggle_, &QCheckBox::clicked, this, &ApplicationAccessibilityRow::turn);
    reload();
}

void ApplicationAccessibilityRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reload();
}

void ApplicationAccessibilityRow::reload() {
    const bool on = accessibility_.isOn();
    toggle_->setChecked(on);
    if (!on) {
        say({});
        return;
    }
    const std::vector<std::string> restart = accessibility_.applicationsToRestart();
    say(restart.empty() ? QString() : applicationAccessibilityOutcome({restart, false}));
}

void ApplicationAccessibilityRow::turn(bool on) {
    if (on) {
        const auto change = accessibility_.switchOn();
        say(change ? applicationAccessibilityOutcome(*change) : QString::fromStdString(change.error()));
    } else {
        const auto done = accessibility_.switchOff();
        say(done ? QString() : QString::fromStdString(done.error()));
    }
    // The switch shows what is on disk, also after a failure.
    toggle_->setChecked(accessibility_.isOn());
}

void ApplicationAccessibilityRow::say(const QString& text) {
    outcome_->setText(text);
    outcome_->setVisible(!text.isEmpty());
}

}  // namespace brantle
