// The row that lets browsers and other applications be recorded, on a fake home: the switch
// writes and removes the launcher entries, and the row says what to restart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "Kelvora/Views/ApplicationAccessibilityRow.h"
#include "StoreTestSupport.h"

namespace brantle {
namespace {

namespace fs = std::filesystem;
using linux_capture::ApplicationAccessibilityChange;

void ensureApplication() {
    if (QApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "application_accessibility_row_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

TEST(ApplicationAccessibilityRow, SaysWhatToRestartAndWhatWaitsForTheNextLogin) {
    struct Case {
        ApplicationAccessibilityChange change;
        const char* text;
    } const cases[] = {
        {{{}, false}, "之后启动的浏览器和应用可被记录。"},
        {{{"Chromium"}, false}, "重新启动 Chromium 后可记录。"},
        {{{"Chromium", "Chat App"}, true}, "重新启动 Chromium、Chat App 后可记录。\nFirefox 和 Qt 应用在重新登录后可记录。"},
        {{{}, true}, "Firefox 和 Qt 应用在重新登录后可记录。"},
    };
    for (const Case& c : cases) EXPECT_EQ(applicationAccessibilityOutcome(c.change), QString::fromUtf8(c.text));
}

TEST(ApplicationAccessibilityRow, TurnsTheStepOnAndOffAgain) {
    ensureApplication();
    testing::TemporaryFolder root;
    linux_capture::ApplicationAccessibilityFolders folders;
    folders.userApplications = root.path() / "user";
    folders.systemApplications = {root.path() / "system"};
    folders.environmentFolder = root.path() / "environment.d";
    folders.processes = root.path() / "proc";
    const fs::path browser = root.path() / "bin" / "chromium";
    fs::create_directories(browser.parent_path());
    fs::create_directories(folders.systemApplications[0]);
    fs::create_directories(folders.processes / "41");
    testing::writeFile(browser, "");
    testing::writeFile(folders.systemApplications[0] / "chromium.desktop",
                       "[Desktop Entry]\nType=Application\nName=Chromium\nExec=" + browser.string() + " %U\n");
    fs::create_symlink(browser, folders.processes / "41" / "exe");
    testing::writeFile(folders.processes / "41" / "cmdline", browser.string() + std::string(1, '\0'));
    linux_capture::ApplicationAccessibilitySwitch accessibility(folders);

    ApplicationAccessibilityRow row(accessibility);
    row.show();
    EXPECT_FALSE(row.toggle()->isChecked());
    EXPECT_FALSE(row.outcome()->isVisible());

    QTest::mouseClick(row.toggle(), Qt::LeftButton, {}, QPoint(8, row.toggle()->height() / 2));
    EXPECT_TRUE(row.toggle()->isChecked());
    EXPECT_TRUE(accessibility.isOn());
    EXPECT_TRUE(fs::exists(folders.userApplications / "chromium.desktop"));
    EXPECT_TRUE(row.outcome()->isVisible());
    EXPECT_TRUE(row.outcome()->text().startsWith(QStringLiteral("重新启动 Chromium 后可记录。"))) << row.outcome()->text().toStdString();

    QTest::mouseClick(row.toggle(), Qt::LeftButton, {}, QPoint(8, row.toggle()->height() / 2));
    EXPECT_FALSE(row.toggle()->isChecked());
    EXPECT_FALSE(accessibility.isOn());
    EXPECT_FALSE(fs::exists(folders.userApplications / "chromium.desktop"));
    EXPECT_FALSE(row.outcome()->isVisible());
}

TEST(ApplicationAccessibilityRow, AFailedChangeShowsWhyAndTheSwitchStaysAsItIs) {
    ensureApplication();
    testing::TemporaryFolder root;
    linux_capture::ApplicationAccessibilityFolders folders;
    folders.userApplications = root.path() / "user";
    folders.environmentFolder = root.path() / "environment.d";
    // A file where the folder should be: writing fails, also as root.
    testing::writeFile(folders.environmentFolder, "");
    linux_capture::ApplicationAccessibilitySwitch accessibility(folders);
    ApplicationAccessibilityRow row(accessibility);
    row.show();
    QTest::mouseClick(row.toggle(), Qt::LeftButton, {}, QPoint(8, row.toggle()->height() / 2));
    EXPECT_FALSE(row.toggle()->isChecked());
    EXPECT_TRUE(row.outcome()->text().contains(QString::fromStdString(folders.environmentFolder.string())))
        << row.outcome()->text().toStdString();
}

}  // namespace
}  // namespace brantle
