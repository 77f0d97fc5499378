/*
 * Turns raw counts and day keys into the strings, shares and chart bars of the statistics page.
 * The text helpers build on one another, so a row's painted figures and its accessible name come
 * out in the same wording. Drawn day labels stay Chinese, while the spoken ones follow ICU's
 * default locale.
 */
#include "Kelvora/Views/StatisticsFigures.h"

#include <QLocale>

#include <unicode/locid.h>

#include "Kelvora/Views/JournalDate.h"

namespace brantle {

QString groupedNumber(size_t value) {
    return QLocale(QLocale::Chinese, QLocale::China).toString(static_cast<qulonglong>(value));
}

QString applicationFigures(const ApplicationTotal& total) {
    return QString::number(total.recordCount) + QStringLiteral(" 条 · ") + groupedNumber(total.characters) +
           QStringLiteral(" 字");
}

QString pasteLine(size_t pasteCount) { return QString::number(pasteCount) + QStringLiteral(" 条含粘贴内容"); }

QString applicationTooltip(const AppIdentity& app) {
    return QStringLiteral("查看") + QString::fromStdString(app.name) + QStringLiteral("的全部记录");
}

// A first count of 0 is raised to 1 to avoid dividing by zero, and the result is capped at 1. So
// 50 of 200 gives 0.25, and 0 of 0 gives 0.
double rankShare(size_t characters, size_t firstCharacters) {
    return std::min(1.0, static_cast<double>(characters) / static_cast<double>(std::max<size_t>(firstCharacters, 1)));
}

QString chartDayLabel(const std::string& day, const std::string& timeZoneID) {
    return QString::fromStdString(JournalDate::monthDay(day, "zh_CN", timeZoneID));
}

QString chartDaySpokenLabel(const std::string& day, const std::string& timeZoneID) {
    return QString::fromStdString(JournalDate::monthDay(day, icu::Locale::getDefault().getName(), timeZoneID));
}

std::vector<ChartBar> chartBars(const RecordStatistics& statistics, const std::vector<std::string>& sevenDays,
                                const std::string& timeZoneID) {
    std::vector<ChartBar> bars;
    for (size_t index = 0; index < sevenDays.size(); ++index) {
        ChartBar bar;
        bar.label = chartDayLabel(sevenDays[index], timeZoneID);
        bar.spokenLabel = chartDaySpokenLabel(sevenDays[index], timeZoneID);
        // Days past the end of chartValues get a value of 0, so there is one bar for every key.
        bar.value = index < statistics.chartValues.size() ? statistics.chartValues[index] : 0;
        bar.highlighted = index + 1 == sevenDays.size();
        bars.push_back(std::move(bar));
    }
    return bars;
}

}  // namespace brantle
