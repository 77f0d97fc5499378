// The program against the desktop's services on a real session bus (a headless session):
// the portal's colour scheme, the notification server and a tray that comes up late.
#include <QAccessible>
#include <QApplication>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "FakeDesktopBus.h"
#include "Kelvora/App/ColorSchemeFollower.h"
#include "Kelvora/App/TrayPresence.h"
#include "Kelvora/Services/DesktopNotification.h"
#include "Kelvora/Views/RecordsView.h"
#include "Kelvora/Views/RecordsWindow.h"
#include "Kelvora/Views/TimelineView.h"

namespace brantle {
namespace {

using testing::DesktopTest;
using testing::FakeDesktopBus;

constexpr int kPatienceMs = 10000;

class SessionBusTest : public DesktopTest {
protected:
    SessionBusTest() { qputenv("XDG_CURRENT_DESKTOP", "GNOME"); }
    ~SessionBusTest() override { QApplication::setPalette(QPalette()); }

    FakeDesktopBus bus;
};

TEST_F(SessionBusTest, WindowsFollowThePortalsColorSchemeAsItChanges) {
    bus.startPortal(1);
    ColorSchemeFollower follower;
    launch();
    ThemedWindow& window = app->recordsWindow();
    EXPECT_EQ(window.appearance(), Appearance::dark);

    bus.changeColorScheme(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return appearanceOf(QGuiApplication::palette()) == Appearance::light; }, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.appearance() == Appearance::light; }, kPatienceMs));
    bus.changeColorScheme(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.appearance() == Appearance::dark; }, kPatienceMs));
    // "No preference" is the platform's own palette, light here.
    bus.changeColorScheme(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.appearance() == Appearance::light; }, kPatienceMs));
}

TEST_F(SessionBusTest, KdeKeepsItsOwnPaletteAndNoPortalMeansNoChange) {
    EXPECT_TRUE(ColorSchemeFollower::platformPaletteFollowsDesktop(QStringLiteral("KDE")));
    EXPECT_FALSE(ColorSchemeFollower::platformPaletteFollowsDesktop(QStringLiteral("ubuntu:GNOME")));

    // A portal that prefers dark is not asked on KDE.
    bus.startPortal(1);
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    {
        ColorSchemeFollower follower;
        launch();
        EXPECT_EQ(app->recordsWindow().appearance(), Appearance::light);
    }
}

TEST_F(SessionBusTest, NotificationReachesTheDesktopsServer) {
    testing::FakeNotifications& server = bus.startNotifications();
    ASSERT_TRUE(sendDesktopNotification(QStringLiteral("Brantle 仍在记录"), QStringLiteral("关闭窗口不会停止记录。")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.shown().empty(); }, kPatienceMs));
    const testing::FakeNotifications::Shown shown = server.shown().front();
    EXPECT_EQ(shown.application, QStringLiteral("Brantle"));
    EXPECT_EQ(shown.summary, QStringLiteral("Brantle 仍在记录"));
    EXPECT_EQ(shown.body, QStringLiteral("关闭窗口不会停止记录。"));
    EXPECT_TRUE(shown.hints.contains(QStringLiteral("desktop-entry")));
}

// One element of the accessibility tree, as atspi-tree prints it.
struct Element {
    int depth = 0;
    std::string role;
    std::string name;
    std::string states;
    bool has(const char* state) const { return ("," + states + ",").find("," + std::string(state) + ",") != std::string::npos; }
};

std::vector<Element> accessibilityTree() {
    QProcess walker;
    walker.start(QStringLiteral(BRANTLE_ATSPI_TREE), {QCoreApplication::applicationName()});
    // The walk asks this process: its events must go on while it runs.
    const bool finished = QTest::qWaitFor([&] { return walker.state() == QProcess::NotRunning; }, 60000);
    EXPECT_TRUE(finished);
    EXPECT_EQ(walker.exitCode(), 0) << walker.readAllStandardError().toStdString();
    std::vector<Element> elements;
    for (const QByteArray& line : walker.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 4) continue;
        elements.push_back({fields[0].toInt(), fields[1].toStdString(), QString::fromUtf8(fields[2]).toStdString(),
                            fields[3].toStdString()});
    }
    return elements;
}

// Names of the widgets Tab reaches, once around the window.
std::set<std::string> reachedByTab(QWidget& window) {
    std::set<std::string> names;
    QWidget* first = QApplication::focusWidget();
    for (int step = 0; step < 200; ++step) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused) break;
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focused)) {
            names.insert(accessible->text(QAccessible::Name).toStdString());
        }
        QTest::keyClick(focused, Qt::Key_Tab);
        QCoreApplication::processEvents();
        if (QApplication::focusWidget() == first) break;
    }
    (void)window;
    return names;
}

TEST_F(SessionBusTest, ScreenReaderFindsEveryControlOfTheRecordsWindowNamedAndReachableByTab) {
    launch();
    writeRecord("note", u"第一条记录");
    writeRecord("mail", u"second record");
    settle();
    ThemedWindow& window = app->recordsWindow();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A record is the keyboard's: its buttons are there to be found.
    TimelineView& timeline = *view().timeline();
    timeline.setFocus(Qt::TabFocusReason);
    timeline.setCurrentIndex(timeline.timelineModel().index(timeline.timelineModel().rowCount() - 1, 0));
    settle();

    const std::vector<Element> tree = accessibilityTree();
    ASSERT_FALSE(tree.empty());
    const std::set<std::string> interactive{"push button", "toggle button", "check box", "radio button", "entry",
                                            "text", "combo box", "spin button", "list", "tree", "tree table",
                                            "table", "page tab", "link", "slider"};
    const std::set<std::string> tabbed = reachedByTab(window);
    std::vector<std::string> found;
    for (const Element& element : tree) {
        EXPECT_NE(element.role, "unknown") << element.name;
        if (!interactive.contains(element.role) || !element.has("showing")) continue;
        // Plain text that cannot be edited is reading matter, not a control.
        if (element.role == "text" && !element.has("editable") && !element.has("focusable")) continue;
        found.push_back(element.role + " " + element.name);
        EXPECT_FALSE(element.name.empty()) << element.role << " without a name";
        if (!element.has("enabled")) continue;
        EXPECT_TRUE(element.has("focusable")) << element.role << " " << element.name << " cannot take focus";
        EXPECT_TRUE(tabbed.contains(element.name)) << element.role << " " << element.name << " is not reached by Tab";
    }
    // The walk saw the window's controls at all, the drawn record buttons among them.
    for (const char* expected : {"push button 复制正文", "push button Brantle 菜单", "list 按日期"}) {
        EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end()) << expected;
    }
}

// Qt decides once per process whether it talks to a status-notifier tray, so this is the
// only test here that brings one up.
TEST_F(SessionBusTest, TrayThatComesUpLaterGetsTheIconAndALeftClickOpensTheRecords) {
    launch();
    ASSERT_EQ(app->tray().icon(), nullptr) << "no tray in the session yet";
    bool appeared = false;
    QObject::connect(&app->tray(), &TrayPresence::appeared, [&] { appeared = true; });

    testing::FakeTrayWatcher& watcher = bus.startTrayWatcher();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.registeredStatusNotifierItems().isEmpty(); }, kPatienceMs));
    EXPECT_TRUE(appeared);
    ASSERT_NE(app->tray().icon(), nullptr);
    EXPECT_TRUE(app->tray().icon()->isVisible());

    // A left click on the panel's icon: the host calls Activate on the item.
    app->recordsWindow().close();
    settle();
    ASSERT_FALSE(app->recordsWindow().isVisible());
    QDBusMessage click = QDBusMessage::createMethodCall(watcher.registeredStatusNotifierItems().front(),
                                                        QStringLiteral("/StatusNotifierItem"),
                                                        QStringLiteral("org.kde.StatusNotifierItem"),
                                                        QStringLiteral("Activate"));
    click << 10 << 10;
    bus.send(click);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->recordsWindow().isVisible(); }, kPatienceMs));

    // With a tray, closing the window says nothing: the icon shows the program still runs.
    app->recordsWindow().close();
    settle();
    EXPECT_TRUE(notifications.empty());
}

}  // namespace
}  // namespace brantle
