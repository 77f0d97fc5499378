#pragma once

#include <QWidget>

#include "Kelvora/Views/RecordsBrowser.h"
#include "Kelvora/Views/Theme.h"

class QLabel;
class QPushButton;

namespace brantle {

// The texts of one empty state.
struct EmptyStateTexts {
    const char* symbol;
    QString title;
    QString explanation;  // empty: none
    QString button;       // empty: none
};
EmptyStateTexts emptyStateTexts(EmptyStateKind kind);

// Shown in place of the timeline's list when no record is visible.
class EmptyState final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(QWidget* parent = nullptr);

    void show(EmptyStateKind kind);
    void setColors(const ThemeColors& colors);
    EmptyStateKind kind() const { return kind_; }

    QLabel* title() const { return title_; }
    QLabel* explanation() const { return explanation_; }
    QPushButton* button() const { return button_; }

Q_SIGNALS:
    void actionRequested(brantle::EmptyStateKind kind);

private:
    EmptyStateKind kind_ = EmptyStateKind::noRecords;
    QLabel* icon_;
    QLabel* title_;
    QLabel* explanation_;
    QPushButton* button_;
    ThemeColors colors_ = themeColors(Appearance::light);
};

}  // namespace brantle
