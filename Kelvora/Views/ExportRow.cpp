#include "Kelvora/Views/ExportRow.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "Kelvora/Views/ApplicationIcon.h"
#include "Kelvora/Views/MenuText.h"

namespace brantle {

namespace {

constexpr int kTextIndent = 24;
constexpr int kExtraLineSpacing = 4;
constexpr int kDividerIndent = 44;

}  // namespace

ExportRow::ExportRow(const InputRecord& record, bool checked, const QString& timeLabel,
                     ApplicationIconProvider& icons, const ThemeColors& colors, QWidget* parent)
    : QWidget(parent), fullText_(record.text()), preview_(exportPreview(fullText_)), colors_(colors) {
    const QString name = QString::fromStdString(record.app.name);
    const QString day = QString::fromStdString(record.day);
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    check_ = new QCheckBox(literalMnemonics(name), this);
    check_->setChecked(checked);
    check_->setFont(sized(font(), 13, QFont::Medium));
    check_->setIcon(QIcon(icons.pixmapFor(record.app, 19, secondary, devicePixelRatioF())));
    check_->setIconSize(QSize(19, 19));
    check_->setAccessibleName(name + QStringLiteral("，") + day + QStringLiteral(" ") + timeLabel);
    connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        showText();
        Q_EMIT checkedChanged(on);
    });

    pasteTag_ = new QLabel(QStringLiteral("含粘贴"), this);
    pasteTag_->setFont(sized(font(), 11, QFont::Medium));
    pasteTag_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.journalAccent)));
    pasteTag_->setVisible(record.containsPaste());

    date_ = new QLabel(day + QStringLiteral("  ") + timeLabel, this);
    QFont dateFont = sized(font(), 12);
    dateFont.setStyleHint(QFont::Monospace);
    dateFont.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    date_->setFont(dateFont);
    date_->setObjectName(QStringLiteral("secondaryText"));

    text_ = new QLabel(this);
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::RichText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setFont(sized(font(), 14));
    text_->setContentsMargins(kTextIndent, 0, 0, 0);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(check_);
    header->addWidget(pasteTag_);
    header->addStretch();
    header->addWidget(date_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 0);
    column->setSpacing(8);
    column->addLayout(header);
    column->addWidget(text_);
    if (preview_.shortened) {
        expand_ = new QPushButton(this);
        expand_->setFlat(true);
        expand_->setAutoDefault(false);
        expand_->setCursor(Qt::PointingHandCursor);
        expand_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; }")
                                   .arg(cssColor(colors.journalTint)));
        connect(expand_, &QPushButton::clicked, this, [this] { setExpanded(!expanded_); });
        auto* expandRow = new QHBoxLayout;
        expandRow->setContentsMargins(kTextIndent, 0, 0, 0);
        expandRow->addWidget(expand_);
        expandRow->addStretch();
        column->addLayout(expandRow);
    }
    column->addSpacing(6);
    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setObjectName(QStringLiteral("timelineDivider"));
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(kDividerIndent - 18, 0, 0, 0);
    dividerRow->addWidget(divider_);
    column->addLayout(dividerRow);
    showText();
}

bool ExportRow::isChecked() const { return check_->isChecked(); }

void ExportRow::setExpanded(bool expanded) {
    if (!expand_ || expanded == expanded_) return;
    expanded_ = expanded;
    showText();
}

void ExportRow::setDividerVisible(bool visible) { divider_->setVisible(visible); }

void ExportRow::showText() {
    const bool full = !preview_.shortened || expanded_;
    shownText_ = QString::fromStdString(full ? fullText_ : preview_.text) + (full ? QString() : QStringLiteral("…"));
    // A label adds space between lines only to rich text: the escaped text keeps its spaces
    // and line breaks through pre-wrap.
    text_->setText(QStringLiteral("<div style=\"white-space: pre-wrap; -qt-line-height-type: line-distance; "
                                  "line-height: %1px;\">%2</div>")
                       .arg(QString::number(kExtraLineSpacing), shownText_.toHtmlEscaped()));
    // Unticked records fade to the secondary colour.
    text_->setObjectName(check_->isChecked() ? QString() : QStringLiteral("secondaryText"));
    text_->style()->unpolish(text_);
    text_->style()->polish(text_);
    if (expand_) expand_->setText(expanded_ ? QStringLiteral("收起") : QStringLiteral("展开全文"));
}

}  // namespace brantle
