#pragma once

namespace brantle {

// Lets screen readers see the bars of every BarChart as children of the chart, each named by
// its date with the count as its value. Safe to call more than once.
void installBarChartAccessibility();

}  // namespace brantle
