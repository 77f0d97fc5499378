/*
 * Checks the desktop services one by one against real files, threads and the Qt event loop, with
 * little faked. Tests that write to disk each use a temporary folder, and those that need a Qt
 * application call testing::ensureApplication() first. Persistence is proved by reading back
 * through a second object or straight from the file. The test with two launches depends on its
 * order: one instance claims the lock in a thread, later ones ask it, and it is let go last.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTranslator>

#include <atomic>
#include <future>
#include <thread>

#include "DesktopTestSupport.h"
#include "Kelvora/App/QtTranslations.h"
#include "Kelvora/App/SingleInstance.h"
#include "Kelvora/Services/AutostartEntry.h"
#include "Kelvora/Services/DesktopEntry.h"
#include "Kelvora/Services/QtMainLoop.h"
#include "Kelvora/Services/SettingsFile.h"

namespace brantle {
namespace {

QString qtPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

TEST(DesktopEntry, ReadsTheEntryGroupWithLocalizedNames) {
    const auto entry = DesktopEntry::parse(QStringLiteral(
        "# comment\n[Desktop Entry]\nName=Text Editor\nName[zh_CN]=文本编辑器\nName[de]=Texteditor\n"
        "Icon=org.gnome.TextEditor\nHidden=true\nComment=a\\sb\n[Desktop Action new]\nName=Other\n"));
    ASSERT_TRUE(entry.has_value());
    // zh_CN.UTF-8 finds Name[zh_CN] once the encoding is dropped; de_AT has no key and falls back
    // to Name[de]; C matches neither and gets the plain Name. Name=Other belongs to the action
    // group and must not replace it.
    EXPECT_EQ(entry->localized(QStringLiteral("Name"), QStringLiteral("zh_CN.UTF-8")), QStringLiteral("文本编辑器"));
    EXPECT_EQ(entry->localized(QStringLiteral("Name"), QStringLiteral("de_AT")), QStringLiteral("Texteditor"));
    EXPECT_EQ(entry->localized(QStringLiteral("Name"), QStringLiteral("C")), QStringLiteral("Text Editor"));
    // The parser receives a\sb, where \s is the format's escape for a space.
    EXPECT_EQ(entry->value(QStringLiteral("Comment")), QStringLiteral("a b"));
    EXPECT_TRUE(entry->boolean(QStringLiteral("Hidden")));
    // A key outside a [Desktop Entry] group does not make an entry.
    EXPECT_FALSE(DesktopEntry::parse(QStringLiteral("Name=x\n")).has_value());
    EXPECT_EQ(desktopEntryID(QStringLiteral("/usr/share/applications/org.gnome.TextEditor.desktop")),
              QStringLiteral("org.gnome.TextEditor"));
}

TEST(AutostartEntry, EnabledMeansPresentAndNotHidden) {
    testing::TemporaryFolder folder;
    // The path has a space on purpose: unquoted in Exec, it would be split into a program and an
    // argument.
    AutostartEntry entry(qtPath(folder.path()), QStringLiteral("org.brantle.Brantle"), QStringLiteral("/opt/my apps/brantle"));
    EXPECT_EQ(entry.status(), LoginItemStatus::notRegistered);
    ASSERT_TRUE(entry.enable().hasValue());
    EXPECT_EQ(entry.status(), LoginItemStatus::enabled);
    const std::string text = testing::readFile(folder.path() / "autostart" / "org.brantle.Brantle.desktop");
    EXPECT_NE(text.find("Exec=\"/opt/my apps/brantle\""), std::string::npos);
    // The file stays in place and gains one line, so status() has to read its contents; checking
    // that it exists would still say enabled.
    testing::writeFile(folder.path() / "autostart" / "org.brantle.Brantle.desktop", text + "Hidden=true\n");
    EXPECT_EQ(entry.status(), LoginItemStatus::notRegistered);
    // Disabling removes the file even when the entry already counts as not registered.
    ASSERT_TRUE(entry.disable().hasValue());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "autostart" / "org.brantle.Brantle.desktop"));
}

TEST(SettingsFile, KeepsTheFourKeysAcrossInstances) {
    testing::TemporaryFolder folder;
    {
        // The inner scope destroys this object before the next one is made, so the values read
        // later must have come from disk.
        SettingsFile settings(qtPath(folder.path()));
        EXPECT_FALSE(settings.readBool("setupCompleted"));
        EXPECT_FALSE(settings.readData("excludedApps").has_value());
        settings.writeBool("setupCompleted", true);
        // Quotes, commas and non-ASCII text could be split or escaped by a settings format; the
        // value must come back unchanged.
        settings.writeData("excludedApps", R"([{"bundleID":"a","name":"中文, 名"}])");
    }
    SettingsFile again(qtPath(folder.path()));
    EXPECT_TRUE(again.readBool("setupCompleted"));
    EXPECT_EQ(again.readData("excludedApps"), R"([{"bundleID":"a","name":"中文, 名"}])");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "brantle" / "settings.conf"));
}

// What the user records is nobody else's business: settings and the instance lock are theirs only.
TEST(SettingsFile, SettingsAndTheInstanceLockAreReadableByTheUserOnly) {
    testing::ensureApplication();
    testing::TemporaryFolder folder;
    namespace fs = std::filesystem;
    SettingsFile settings(qtPath(folder.path()));
    settings.writeBool("setupCompleted", true);
    // The comparison is exact, so a single extra bit for group or others fails it. The folder also
    // needs the execute bit, without which its owner could not enter it.
    EXPECT_EQ(fs::status(folder.path() / "brantle" / "settings.conf").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(folder.path() / "brantle").permissions(), fs::perms::owner_all);

    SingleInstance instance(qtPath(folder.path() / "run"), QStringLiteral("test"));
    ASSERT_TRUE(instance.claim());
    EXPECT_EQ(fs::status(folder.path() / "run" / "brantle-test.lock").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(SingleInstance, ASecondLaunchLearnsTheRunningSwitchesOrThatNobodyAnswers) {
    testing::ensureApplication();
    testing::TemporaryFolder folder;
    const QString run = qtPath(folder.path() / "run");
    // The running program lives in a thread of its own, as it would in its own process.
    std::promise<QEventLoop*> listening;
    // Keeps the thread, and with it the first instance and its loop, alive until the test has
    // finished with them.
    std::promise<void> release;
    std::atomic<int> reopened = 0;
    std::unique_ptr<QThread> running(QThread::create([&] {
        SingleInstance first(run, QStringLiteral("test"));
        // Set before claim(), so the switches are in place by the time another launch can ask.
        first.setSwitches({QStringLiteral("--capture-diagnostics")});
        QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopened; });
        QEventLoop loop;
        const bool claimed = first.claim();
        // The pointer is handed over after claim(), so the second instance cannot win the lock
        // first. Null reports a failed claim.
        listening.set_value(claimed ? &loop : nullptr);
        if (claimed) loop.exec();
        // After the loop quits, the lock must stay held for the third instance, and the test still
        // calls isRunning() on the loop.
        release.get_future().wait();
    }));
    running->start();
    QEventLoop* loop = listening.get_future().get();
    ASSERT_NE(loop, nullptr);

    SingleInstance second(run, QStringLiteral("test"));
    EXPECT_FALSE(second.claim());
    EXPECT_EQ(second.runningSwitches(), QStringList{QStringLiteral("--capture-diagnostics")});
    // The signal is counted in the other thread, hence the atomic and the polling, for at most 200
    // × 5 ms = 1 s.
    for (int i = 0; i < 200 && reopened == 0; ++i) QThread::msleep(5);
    EXPECT_EQ(reopened, 1);

    // Still holding the lock but no longer answering.
    QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    // The quit is only queued, so wait for it to take effect; until then the third launch could
    // still get an answer.
    for (int i = 0; i < 200 && loop->isRunning(); ++i) QThread::msleep(5);
    SingleInstance third(run, QStringLiteral("test"));
    EXPECT_FALSE(third.claim());
    // nullopt means no answer came, which is different from an empty list, a running program
    // without switches.
    EXPECT_EQ(third.runningSwitches(), std::nullopt);
    release.set_value();
    running->wait();
}

TEST(SingleInstance, SecondLaunchMessages) {
    const QStringList none;
    const QStringList diagnostics{QStringLiteral("--capture-diagnostics")};
    EXPECT_EQ(secondLaunchMessage(none, none), std::nullopt);
    EXPECT_EQ(secondLaunchMessage(diagnostics, diagnostics), std::nullopt);
    EXPECT_EQ(secondLaunchMessage(std::nullopt, none),
              QStringLiteral("Brantle 已在运行，但没有响应。请稍后再试；如果一直这样，请结束正在运行的 Brantle 后再启动。"));
    // Both launches answered but differ, so the message names the running options, 无 for an empty
    // list, and those that were ignored.
    EXPECT_EQ(secondLaunchMessage(none, diagnostics),
              QStringLiteral("Brantle 已在运行（选项：无），已打开它的窗口；这次的选项（--capture-diagnostics）没有生效。"
                             "要换用这些选项，请先退出 Brantle 再启动。"));
}

TEST(QtTranslations, QtsOwnTextsAreChinese) {
    testing::ensureApplication();
    QTranslator* translator = installQtTranslations(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr) << "qtbase_zh_CN.qm is not installed";
    // A standard button, and the line edit's context menu.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_TRUE(QCoreApplication::translate("QLineEdit", "&Copy").contains(QStringLiteral("复制")));
    // A translator applies to the whole process; left installed, it would change the texts seen by
    // later tests.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST(QtMainLoop, TimersRunCancelAndPostsArriveFromOtherThreads) {
    testing::ensureApplication();
    QtMainLoop loop;
    std::vector<std::string> events;
    loop.scheduleOnce(0.02, [&] { events.push_back("once"); });
    const TimerID cancelled = loop.scheduleOnce(0.01, [&] { events.push_back("cancelled"); });
    loop.cancel(cancelled);
    int repeats = 0;
    // Declared before the callback that captures it; the id is assigned before events are
    // processed, so the callback sees the real one.
    TimerID repeating = 0;
    repeating = loop.scheduleRepeating(0.005, [&] {
        if (++repeats == 3) loop.cancel(repeating);  // a timer may cancel itself
    });
    // Joined before events are processed, so the post is already waiting and is expected ahead of
    // the 20 ms timer.
    std::thread worker([&] { loop.post([&] { events.push_back("posted"); }); });
    worker.join();
    QElapsedTimer clock;
    // 200 ms is far more than three 5 ms repeats need, so a fourth would show if cancelling from
    // inside the callback failed.
    clock.start();
    while (clock.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(events, (std::vector<std::string>{"posted", "once"}));
    EXPECT_EQ(repeats, 3);
    // now() counts from the reference date, so the Unix time is shifted by the constant. The
    // tolerance covers the dropped fraction of a second.
    EXPECT_NEAR(loop.now(), static_cast<double>(QDateTime::currentSecsSinceEpoch()) - kReferenceDateUnixSeconds, 2.0);
}

}  // namespace
}  // namespace brantle
