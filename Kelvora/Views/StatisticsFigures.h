#pragma once

#include <QString>

#include <string>
#include <vector>

#include "Core/RecordStatistics.h"
#include "Kelvora/Views/BarChart.h"

namespace brantle {

// A whole number with the grouping separators of the Chinese locale ("3,456").
QString groupedNumber(size_t value);
// "12 条 · 3,456 字" for an application's row.
QString applicationFigures(const ApplicationTotal& total);
// "3 条含粘贴内容"; never grouped.
QString pasteLine(size_t pasteCount);
// "查看" + name + "的全部记录".
QString applicationTooltip(const AppIdentity& app);
// How much of the track an application's bar fills: its characters against the first row's.
double rankShare(size_t characters, size_t firstCharacters);
// A day key as abbreviated month and day in Chinese ("5月1日"); the key itself when it is no date.
QString chartDayLabel(const std::string& day, const std::string& timeZoneID);
// The same in the user's own locale, for screen readers.
QString chartDaySpokenLabel(const std::string& day, const std::string& timeZoneID);
// One bar per day of `sevenDays`, the last (today) highlighted.
std::vector<ChartBar> chartBars(const RecordStatistics& statistics, const std::vector<std::string>& sevenDays,
                                const std::string& timeZoneID);

}  // namespace brantle
