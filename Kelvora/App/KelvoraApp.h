#pragma once

#include <QObject>

#include <QString>

#include <functional>
#include <memory>

#include "Kelvora/App/RecorderAppDelegate.h"
#include "Kelvora/App/RecorderMenuItems.h"
#include "Kelvora/Services/ControllerSignals.h"
#include "Kelvora/Services/DesktopNotification.h"
#include "Kelvora/Views/ApplicationIcon.h"

namespace brantle {

namespace linux_capture {
class ApplicationAccessibilitySwitch;
}

class RecorderMenu;
class RecordsView;
class RecorderSettingsView;
class ThemedWindow;
class TrayPresence;

// The program: the one controller, the records window, the settings window and the tray
// menu, wired to the delegate's decisions. Everything it uses is handed in.
class KelvoraApp final : public QObject {
    Q_OBJECT
public:
    struct Environment {
        MainLoop& loop;
        DesktopServices& desktop;
        CapturePlatform& capturePlatform;
        std::vector<std::string> arguments;
        std::filesystem::path defaultDirectory;
        linux_capture::ApplicationAccessibilitySwitch* applicationAccessibility = nullptr;
        // Shows a desktop notification (summary, body).
        std::function<void(const QString&, const QString&)> notify = [](const QString& summary, const QString& body) {
            sendDesktopNotification(summary, body);
        };
    };

    explicit KelvoraApp(Environment environment, QObject* parent = nullptr);
    ~KelvoraApp() override;

    // Opens (or brings forward) the records window; its first appearance starts the controller.
    void showRecords();
    void showSettings();
    // A quit request (menu, Ctrl+Q, a signal, the session): ends the program once nothing
    // unsaved remains; otherwise stays and shows the records window.
    void requestQuit();
    void perform(MenuCommand command);

    RecorderController& controller() { return *controller_; }
    RecorderAppDelegate& delegate() { return delegate_; }
    RecorderMenu& menu() { return *menu_; }
    // The same menu behind the records window's menu button.
    RecorderMenu& windowMenu() { return *windowMenu_; }
    ControllerSignals& controllerSignals() { return *signals_; }
    ThemedWindow& recordsWindow() { return *recordsWindow_; }
    RecordsView& recordsView() { return *recordsView_; }
    ThemedWindow* settingsWindow() { return settingsWindow_.get(); }
    TrayPresence& tray() { return *tray_; }

Q_SIGNALS:
    // The program may end now (the last save succeeded).
    void quitAccepted();
    // Quitting was refused because text could not be saved.
    void quitRefused();

private:
    void addWindowShortcuts(QWidget& window);
    // Without a tray, closing the window hides a program that goes on recording: say so once.
    void recordsWindowClosed();

    Environment environment_;
    std::unique_ptr<RecorderController> controller_;
    std::unique_ptr<ControllerSignals> signals_;
    ApplicationIconProvider icons_;
    RecorderAppDelegate delegate_;
    std::unique_ptr<RecorderMenu> menu_;
    std::unique_ptr<RecorderMenu> windowMenu_;
    std::unique_ptr<ThemedWindow> recordsWindow_;
    RecordsView* recordsView_ = nullptr;
    std::unique_ptr<ThemedWindow> settingsWindow_;
    TrayPresence* tray_ = nullptr;
    bool started_ = false;
    bool toldStillRecording_ = false;
};

}  // namespace brantle
