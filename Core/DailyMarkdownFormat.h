#pragma once

#include <string_view>

#include "TextOrigin.h"

// The fixed texts of the daily Markdown file, shared by its writer and its reader.
namespace brantle::DailyMarkdownFormat {

inline constexpr std::string_view kDefaultTitle = "输入记录";
inline constexpr std::string_view kEmptyDayLine = "暂无记录。";

inline constexpr std::string_view kRecordMarker = "<!-- zorvane-record ";
inline constexpr std::string_view kRunMarker = "<!-- zorvane-run ";
inline constexpr std::string_view kMarkerEnd = " -->";
inline constexpr std::string_view kEndMarkerLine = "<!-- zorvane-end -->";

inline constexpr std::string_view kTitlePrefix = "# ";
inline constexpr std::string_view kHeadingPrefix = "## ";
inline constexpr std::string_view kHeadingSeparator = " · ";
inline constexpr std::string_view kAppPrefix = "应用：";
inline constexpr std::string_view kTimeZonePrefix = "时区：";
inline constexpr std::string_view kDayPrefix = "记录日期：";
inline constexpr std::string_view kFenceInfo = "text";

inline constexpr std::string_view kInputLabel = "输入：";
inline constexpr std::string_view kPasteLabel = "**粘贴：**";
inline constexpr std::string_view kUnconfirmedLabel = "来源未确认：";

// The line that introduces a run's code block.
constexpr std::string_view runLabel(TextOrigin origin) {
    switch (origin) {
        case TextOrigin::input: return kInputLabel;
        case TextOrigin::paste: return kPasteLabel;
        case TextOrigin::unconfirmed: return kUnconfirmedLabel;
    }
    return kInputLabel;
}

}  // namespace brantle::DailyMarkdownFormat
