#include "Kelvora/Views/EmptyState.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Kelvora/Views/Symbols.h"

namespace brantle {

EmptyStateTexts emptyStateTexts(EmptyStateKind kind) {
    switch (kind) {
        case EmptyStateKind::noMatch:
            return {"magnifyingglass", QStringLiteral("没有匹配的记录"), {}, QStringLiteral("清除筛选")};
        case EmptyStateKind::paused:
            return {"text.book.closed", QStringLiteral("记录已暂停"),
                    QStringLiteral("继续后，其他应用里的新输入会保存在这台电脑上。"), QStringLiteral("继续记录")};
        case EmptyStateKind::noRecords:
            return {"text.book.closed", QStringLiteral("还没有记录"),
                    QStringLiteral("在支持的应用里输入文字后，可以回到这里查看。"), {}};
        case EmptyStateKind::noAccessibility:
            return {"text.book.closed", QStringLiteral("还未开启辅助功能"),
                    QStringLiteral("允许后，点击「继续」即可记录其他应用里的输入。"), QStringLiteral("打开系统设置")};
    }
    return {"text.book.closed", {}, {}, {}};
}

EmptyState::EmptyState(QWidget* parent) : QWidget(parent) {
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    title_ = new QLabel(this);
    title_->setAlignment(Qt::AlignCenter);
    QFont titleFont = font();
    titleFont.setPointSizeF(textPoints(20));
    titleFont.setWeight(QFont::Medium);
    title_->setFont(titleFont);
    explanation_ = new QLabel(this);
    explanation_->setObjectName(QStringLiteral("secondaryText"));
    explanation_->setAlignment(Qt::AlignCenter);
    explanation_->setWordWrap(true);
    button_ = new QPushButton(this);
    connect(button_, &QPushButton::clicked, this, [this] { Q_EMIT actionRequested(kind_); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 12, 40, 12);
    column->addStretch();
    column->setSpacing(10);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    // Wrapped text takes the column's width (centred lines): with an alignment the layout
    // would give it its preferred width but the height of a wider line, cutting it off.
    column->addWidget(explanation_);
    column->addSpacing(6);
    column->addWidget(button_, 0, Qt::AlignHCenter);
    column->addStretch();
    show(kind_);
}

void EmptyState::setColors(const ThemeColors& colors) {
    colors_ = colors;
    show(kind_);
}

void EmptyState::show(EmptyStateKind kind) {
    kind_ = kind;
    const EmptyStateTexts texts = emptyStateTexts(kind);
    icon_->setPixmap(tintedSymbolPixmap(texts.symbol, colors_.journalTint, 40, devicePixelRatioF()));
    title_->setText(texts.title);
    explanation_->setText(texts.explanation);
    explanation_->setVisible(!texts.explanation.isEmpty());
    button_->setText(texts.button);
    button_->setVisible(!texts.button.isEmpty());
    button_->setObjectName(kind == EmptyStateKind::paused ? QStringLiteral("prominent") : QString());
}

}  // namespace brantle
