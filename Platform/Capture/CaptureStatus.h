#pragma once

namespace brantle::CaptureStatus {

// The status texts the capture service reports, shown to the user as they are.
inline constexpr const char* kNeedsAccessibility = "需要辅助功能权限";
inline constexpr const char* kPausedSecureInput = "已暂停 · 安全输入";
inline constexpr const char* kWaitingForInput = "等待输入";
inline constexpr const char* kAppExcluded = "此应用已排除";
inline constexpr const char* kFieldUnreadable = "当前输入框无法记录";
inline constexpr const char* kPausedPassword = "已暂停 · 密码输入";
inline constexpr const char* kPausedPrivateWindow = "已暂停 · 隐私窗口";
inline constexpr const char* kPausedSessionInactive = "已暂停 · 当前会话未激活";
inline constexpr const char* kRecording = "正在记录";
inline constexpr const char* kRecordingPasteLimited = "正在记录 · 粘贴标记受限";
inline constexpr const char* kPaused = "已暂停";

}  // namespace brantle::CaptureStatus
