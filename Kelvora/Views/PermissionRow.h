#pragma once

#include <QWidget>

#include "Kelvora/Views/Theme.h"

class QLabel;
class QPushButton;

namespace brantle {

// One permission: title and what it is for, then "已开启" or a button "开启".
class PermissionRow final : public QWidget {
    Q_OBJECT
public:
    PermissionRow(const QString& title, const QString& detail, QWidget* parent = nullptr);

    void setGranted(bool granted);
    // A permission the user cannot turn on here: instead of a button that would do nothing,
    // the row says what is limited and why.
    void setUnavailableReason(const QString& reason);
    void setColors(const ThemeColors& colors);
    bool isGranted() const { return granted_; }
    QLabel* grantedLabel() const { return grantedLabel_; }
    QPushButton* enableButton() const { return enable_; }
    QLabel* limitLabel() const { return limit_; }

Q_SIGNALS:
    void enableRequested();

private:
    bool granted_ = false;
    QLabel* grantedIcon_;
    QLabel* grantedLabel_;
    QPushButton* enable_;
    QLabel* limit_;
    QString unavailableReason_;
};

// Why paste keys cannot be watched in a session of this type (XDG_SESSION_TYPE).
QString inputMonitoringLimit(const QString& sessionType);

}  // namespace brantle
