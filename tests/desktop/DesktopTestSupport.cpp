#include "DesktopTestSupport.h"

#include <QApplication>
#include <QTest>

#include "Kelvora/Views/RecordsView.h"

namespace brantle::testing {

void ensureApplication() {
    if (QApplication::instance()) return;
    // No display or session bus is needed: everything is drawn offscreen, on the screen a screen
    // file describes; by default a common desktop screen, where every window opens at its size.
    // The tests of a headless session ask for its X server instead.
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen:") && qgetenv("QT_QPA_PLATFORM") != "xcb") {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" BRANTLE_TEST_SCREENS "/1920x1080.json");
    }
    static int argc = 1;
    static char name[] = "desktop_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
}

DesktopTest::DesktopTest() {
    ensureApplication();
    platform.setOwnProcess(1, "org.brantle.Brantle");
    platform.addApplication({1, "org.brantle.Brantle", "Brantle", std::nullopt, true});
    platform.addApplication({kEditor, "org.gnome.TextEditor", "Text Editor", std::nullopt, true});
    platform.addApplication({kMail, "org.gnome.Evolution", "Evolution", std::nullopt, true});
    for (const auto& [id, pid] : {std::pair{"note", kEditor}, std::pair{"mail", kMail}}) {
        ScriptedElement field;
        field.pid = pid;
        field.role = Role::textArea;
        field.text = u"";
        platform.setElement(id, field);
    }
    desktop.bools = {{"setupCompleted", true}, {"recordingConsentConfirmed", true}};
    desktop.accessibilityProvider = [this] { return platform.isAccessibilityTrusted(); };
    desktop.inputMonitoringProvider = [this] { return platform.isInputMonitoringGranted(); };
    loop.setSettleHook([this] {
        if (app) app->controller().waitForStorage();
    });
}

DesktopTest::~DesktopTest() {
    app.reset();
    QCoreApplication::processEvents();
}

KelvoraApp& DesktopTest::launch(std::vector<std::string> extraArguments) {
    std::vector<std::string> arguments{"brantle"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    KelvoraApp::Environment environment{loop, desktop, platform, arguments, dataDirectory};
    environment.notify = [this](const QString& summary, const QString& body) { notifications.emplace_back(summary, body); };
    app = std::make_unique<KelvoraApp>(std::move(environment));
    app->showRecords();
    settle();
    return *app;
}

RecordsView& DesktopTest::view() { return app->recordsView(); }

void DesktopTest::settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        loop.advanceBy(0.0);
    }
    QCoreApplication::processEvents();
}

void DesktopTest::writeRecord(const std::string& field, std::u16string text) {
    platform.setFrontmost(platform.element(field).pid);
    platform.focus(field);
    settle();
    platform.setText(field, std::move(text));
    platform.clearFocus();
    settle();
    // The next record starts a minute later, so the order is clear.
    loop.advanceBy(60.0);
    settle();
}

void DesktopTest::typeInto(QWidget* widget, const QString& text) {
    for (const char32_t codePoint : text.toUcs4()) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString::fromUcs4(&codePoint, 1), Qt::NoModifier);
    }
}

}  // namespace brantle::testing
