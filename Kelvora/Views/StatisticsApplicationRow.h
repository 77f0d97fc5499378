#pragma once

#include <QAbstractButton>

#include "Core/RecordStatistics.h"
#include "Kelvora/Views/Theme.h"

namespace brantle {

class ApplicationIconProvider;

// One application of the ranking: icon, name, a bar as long as its share of the top
// application's characters, its figures and a chevron. The whole row is one button.
class StatisticsApplicationRow final : public QAbstractButton {
    Q_OBJECT
public:
    StatisticsApplicationRow(const ApplicationTotal& total, size_t firstCharacters, ApplicationIconProvider& icons,
                             const ThemeColors& colors, QWidget* parent = nullptr);

    const ApplicationTotal& total() const { return total_; }
    double share() const { return share_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ApplicationTotal total_;
    double share_;
    ApplicationIconProvider& icons_;
    ThemeColors colors_;
};

}  // namespace brantle
