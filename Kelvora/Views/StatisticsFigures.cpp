#include "Kelvora/Views/StatisticsFigures.h"

#include <QLocale>

#include <unicode/dtptngen.h>

#include <memory>

#include "Core/TimeZones.h"
#include "Kelvora/Views/JournalDate.h"

namespace brantle {

namespace {

// The zh_CN pattern for abbreviated month and day, worked out once.
const std::string& monthDayPattern() {
    static const std::string pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icu::Locale("zh_CN"), status));
        std::string out;
        if (U_FAILURE(status)) return std::string("M月d日");
        generator->getBestPattern(icu::UnicodeString(u"MMMd"), status).toUTF8String(out);
        return U_SUCCESS(status) ? out : std::string("M月d日");
    }();
    return pattern;
}

}  // namespace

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

double rankShare(size_t characters, size_t firstCharacters) {
    return std::min(1.0, static_cast<double>(characters) / static_cast<double>(std::max<size_t>(firstCharacters, 1)));
}

QString chartDayLabel(const std::string& day, const std::string& timeZoneID) {
    const std::optional<Instant> start = JournalDate::parse(day, timeZoneID);
    if (!start) return QString::fromStdString(day);
    // Noon of the day, so the label names that day in any zone offset the parser might use.
    return QString::fromStdString(formatInstant(*start + 12 * 3600.0, monthDayPattern(), timeZoneID));
}

std::vector<ChartBar> chartBars(const RecordStatistics& statistics, const std::vector<std::string>& sevenDays,
                                const std::string& timeZoneID) {
    std::vector<ChartBar> bars;
    for (size_t index = 0; index < sevenDays.size(); ++index) {
        ChartBar bar;
        bar.label = chartDayLabel(sevenDays[index], timeZoneID);
        bar.value = index < statistics.chartValues.size() ? statistics.chartValues[index] : 0;
        bar.highlighted = index + 1 == sevenDays.size();
        bars.push_back(std::move(bar));
    }
    return bars;
}

}  // namespace brantle
