#pragma once

#include <QLineEdit>
#include <QWidget>

#include <optional>
#include <string>

#include "Kelvora/Views/DayList.h"
#include "Kelvora/Views/Theme.h"
#include "Platform/Controller/PauseClock.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace brantle {

// The search field: Escape empties it and gives up the focus.
class SearchField final : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchField(QWidget* parent = nullptr);

Q_SIGNALS:
    void focusChanged(bool focused);
    void escaped();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// What the sidebar shows.
struct SidebarContent {
    std::vector<DayEntry> days;
    std::function<QString(const std::string&)> dayTitle;
    std::optional<std::string> selectedDay;  // a day row is selected
    bool allSelected = false;
    bool statisticsSelected = false;
    std::string query;
    QString status;
    bool isRecording = false;
    bool isDemo = false;
    bool accessibilityGranted = false;
    bool isPaused = false;
};

// The dark column of the records window: title, search, destinations, days, status, footer.
class Sidebar final : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(QWidget* parent = nullptr);

    void show(const SidebarContent& content);
    void setColors(const ThemeColors& colors);

    SearchField* searchField() const { return search_; }
    QToolButton* clearSearchButton() const { return clearSearch_; }
    QPushButton* focusSearchButton() const { return focusSearch_; }
    NavigationRow* allRecordsRow() const { return allRecords_; }
    NavigationRow* statisticsRow() const { return statistics_; }
    DayList* dayList() const { return days_; }
    QLabel* statusText() const { return status_; }
    QPushButton* statusButton() const { return statusButton_; }
    // Offers the pauses for a while beside the status button.
    QToolButton* pauseMenuButton() const { return pauseMenu_; }
    QPushButton* folderButton() const { return folder_; }
    QPushButton* demoLabel() const { return demo_; }
    QToolButton* settingsButton() const { return settings_; }
    // Beside the title: the program's menu (pause, exclude, folder, settings, quit), for
    // desktops without a tray. Its menu is set by whoever owns those commands.
    QToolButton* programMenuButton() const { return programMenu_; }

Q_SIGNALS:
    void queryEdited(const std::string& query);
    void searchFocusChanged(bool focused);
    void searchEscaped();
    void allRecordsChosen();
    void statisticsChosen();
    void dayChosen(const std::string& key);
    void pauseToggled();
    void pauseForRequested(brantle::PauseLength length);
    void accessibilityRequested();
    void openFolderRequested();
    void settingsRequested();

private:
    SearchField* search_;
    QWidget* searchBox_;
    QToolButton* clearSearch_;
    QPushButton* focusSearch_;
    NavigationRow* allRecords_;
    NavigationRow* statistics_;
    DayList* days_;
    QLabel* dot_;
    QLabel* status_;
    QPushButton* statusButton_;
    QToolButton* pauseMenu_;
    QPushButton* folder_;
    QPushButton* demo_;
    QToolButton* settings_;
    QToolButton* programMenu_;
    bool accessibilityGranted_ = false;
};

}  // namespace brantle
