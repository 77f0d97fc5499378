#pragma once

#include <QString>

namespace brantle {

// A notification through the desktop's notification server (org.freedesktop.Notifications on
// the session bus). Sent without waiting: a desktop without a server simply shows nothing.
// Answers false when there is no session bus to send it on.
bool sendDesktopNotification(const QString& summary, const QString& body);

}  // namespace brantle
