#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "Kelvora/Views/Theme.h"

class QLabel;
class QPushButton;

namespace brantle {

// "有 N 个日文件无法读取，原文件已保留。"
QString unreadableFilesText(size_t count);

// A save failure: the warning, the error text and "重试" / "关闭".
class ErrorBanner final : public QWidget {
    Q_OBJECT
public:
    explicit ErrorBanner(QWidget* parent = nullptr);
    void show(const std::optional<std::string>& error);
    void setColors(const ThemeColors& colors);
    QLabel* text() const { return text_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* closeButton() const { return close_; }

Q_SIGNALS:
    void retryRequested();
    void closeRequested();

private:
    QLabel* icon_;
    QLabel* text_;
    QPushButton* retry_;
    QPushButton* close_;
};

// Daily files the store could not read: their number, names in the tooltip, and
// "打开文件夹" / "重新读取".
class UnreadableFilesBanner final : public QWidget {
    Q_OBJECT
public:
    explicit UnreadableFilesBanner(QWidget* parent = nullptr);
    void show(const std::vector<std::string>& files);
    void setColors(const ThemeColors& colors);
    QLabel* text() const { return text_; }
    QPushButton* openFolderButton() const { return openFolder_; }
    QPushButton* reloadButton() const { return reload_; }

Q_SIGNALS:
    void openFolderRequested();
    void reloadRequested();

private:
    QLabel* text_;
    QPushButton* openFolder_;
    QPushButton* reload_;
};

}  // namespace brantle
