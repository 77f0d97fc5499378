#include "Kelvora/App/KelvoraApp.h"

#include <QAction>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Kelvora/App/RecorderMenu.h"
#include "Kelvora/App/TrayPresence.h"
#include "Kelvora/Views/RecorderSettingsView.h"
#include "Kelvora/Views/RecordsView.h"
#include "Kelvora/Views/RecordsWindow.h"
#include "Kelvora/Views/Sidebar.h"
#include "Kelvora/Views/Symbols.h"

namespace brantle {

namespace {

std::unique_ptr<ThemedWindow> makeWindow(const QString& title) {
    auto window = std::make_unique<ThemedWindow>();
    window->setWindowTitle(title);
    window->setWindowIcon(applicationOwnIcon());
    window->setObjectName(QStringLiteral("paper"));
    window->setAttribute(Qt::WA_StyledBackground);
    return window;
}

void fill(QWidget& window, QWidget* content) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

}  // namespace

KelvoraApp::KelvoraApp(Environment environment, QObject* parent)
    : QObject(parent),
      environment_(std::move(environment)),
      controller_(std::make_unique<RecorderController>(
          environment_.arguments, environment_.defaultDirectory,
          RecorderController::Environment{environment_.loop, environment_.desktop, environment_.capturePlatform})),
      signals_(std::make_unique<ControllerSignals>(*controller_)),
      icons_(environment_.desktop) {
    const ViewContext context{*controller_, *signals_, environment_.desktop, icons_, environment_.loop,
                              environment_.applicationAccessibility};

    recordsWindow_ = makeWindow(QStringLiteral("Brantle"));
    recordsWindow_->setMinimumSize(780, 540);
    recordsWindow_->resize(1060, 740);
    recordsView_ = new RecordsView(context, recordsWindow_.get());
    fill(*recordsWindow_, recordsView_);
    connect(recordsWindow_.get(), &ThemedWindow::themeChanged, recordsView_, &RecordsView::setColors);
    connect(recordsView_, &RecordsView::settingsRequested, this, &KelvoraApp::showSettings);
    addWindowShortcuts(*recordsWindow_);

    settingsWindow_ = makeWindow(QStringLiteral("设置"));
    auto* settings = new RecorderSettingsView(context, settingsWindow_.get());
    fill(*settingsWindow_, settings);
    settingsWindow_->resize(540, 630);
    connect(settingsWindow_.get(), &ThemedWindow::themeChanged, settings, &RecorderSettingsView::setColors);
    addWindowShortcuts(*settingsWindow_);

    recordsWindow_->applyTheme();
    settingsWindow_->applyTheme();

    const auto performCommand = [this](MenuCommand command) { perform(command); };
    menu_ = std::make_unique<RecorderMenu>(*signals_, performCommand);
    windowMenu_ = std::make_unique<RecorderMenu>(*signals_, performCommand, MenuPlace::recordsWindow);
    recordsView_->sidebar()->programMenuButton()->setMenu(windowMenu_.get());
    tray_ = new TrayPresence(*signals_, *menu_, [this] { showRecords(); }, this);
    tray_->setDesktopAppearance(recordsWindow_->appearance());
    connect(recordsWindow_.get(), &ThemedWindow::themeChanged, tray_,
            [this] { tray_->setDesktopAppearance(recordsWindow_->appearance()); });
    connect(recordsWindow_.get(), &ThemedWindow::closed, this, &KelvoraApp::recordsWindowClosed);

    // Permissions granted in the desktop's settings show up as soon as the user comes back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && started_) controller_->refreshPermissions();
    });
}

KelvoraApp::~KelvoraApp() = default;

void KelvoraApp::addWindowShortcuts(QWidget& window) {
    auto add = [&](QKeySequence keys, auto slot) {
        auto* action = new QAction(&window);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        window.addAction(action);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { requestQuit(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { showRecords(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { showSettings(); });
}

void KelvoraApp::showRecords() {
    fitToScreen(*recordsWindow_);
    recordsWindow_->show();
    recordsWindow_->raise();
    recordsWindow_->activateWindow();
    if (started_) return;
    started_ = true;
    // Once the window is up: the delegate learns how to bring it back, and recording starts.
    QTimer::singleShot(0, this, [this] {
        delegate_.attach(*controller_, [this] { showRecords(); });
        controller_->start();
    });
}

void KelvoraApp::recordsWindowClosed() {
    if (tray_->icon() || toldStillRecording_ || !controller_->isRecording()) return;
    toldStillRecording_ = true;
    environment_.notify(QStringLiteral("Brantle 仍在记录"),
                        QStringLiteral("关闭窗口不会停止记录。要退出，请再次打开 Brantle，"
                                       "在窗口左上角的菜单中选择“退出Brantle”，或按 Ctrl+Q。"));
}

void KelvoraApp::showSettings() {
    fitToScreen(*settingsWindow_);
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void KelvoraApp::requestQuit() {
    delegate_.requestTermination([this](bool canQuit) {
        if (canQuit) {
            Q_EMIT quitAccepted();
        } else {
            Q_EMIT quitRefused();
        }
    });
}

void KelvoraApp::perform(MenuCommand command) {
    switch (command) {
        case MenuCommand::none: break;
        case MenuCommand::openRecords: showRecords(); break;
        case MenuCommand::togglePause: controller_->togglePause(); break;
        case MenuCommand::pauseQuarterHour:
        case MenuCommand::pauseHour:
        case MenuCommand::pauseUntilTomorrow: controller_->pauseFor(*pauseLengthOf(command)); break;
        case MenuCommand::excludeCurrentApp: controller_->excludeCurrentApp(); break;
        case MenuCommand::openDataFolder: controller_->openDataFolder(); break;
        case MenuCommand::openSettings: showSettings(); break;
        case MenuCommand::quit: requestQuit(); break;
    }
}

}  // namespace brantle
