#include "ControllerTestSupport.h"
#include "Platform/Controller/ExclusionList.h"

namespace brantle {
namespace {

using testing::ControllerTest;
using testing::recordOn;

TEST_F(ControllerTest, ExclusionsAreSortedByNameNumericallyAndPersisted) {
    desktop.bundles = {
        {"/usr/share/applications/b.desktop", {std::string("b.app"), std::string("b"), std::nullopt}},
        {"/usr/share/applications/a10.desktop", {std::string("a10.app"), std::nullopt, std::string("A10")}},
        {"/usr/share/applications/a9.desktop", {std::string("a9.app"), std::nullopt, std::nullopt}},
        {"/usr/share/applications/again.desktop", {std::string("b.app"), std::string("Another name"), std::nullopt}},
        {"/usr/share/applications/anonymous.desktop", {std::nullopt, std::string("No id"), std::nullopt}},
    };
    RecorderController& c = started();
    for (const char* file : {"b", "a10", "a9", "again", "anonymous", "missing"}) {
        c.excludeApp(std::string("/usr/share/applications/") + file + ".desktop");
    }
    const std::vector<AppIdentity> expected{{"a9", "a9.app"}, {"A10", "a10.app"}, {"b", "b.app"}};
    EXPECT_EQ(c.excludedApps(), expected);
    EXPECT_EQ(desktop.data["excludedApps"],
              R"([{"bundleID":"a9.app","name":"a9"},{"bundleID":"a10.app","name":"A10"},{"bundleID":"b.app","name":"b"}])");
    EXPECT_EQ(decodeExclusions(desktop.data["excludedApps"]), expected);

    // Removing one that is not there still writes the list and keeps recording.
    desktop.data["excludedApps"] = "";
    c.removeExclusion("nothing.here");
    EXPECT_EQ(decodeExclusions(desktop.data["excludedApps"]), expected);
    EXPECT_TRUE(c.isRecording());
    c.removeExclusion("a10.app");
    EXPECT_EQ(c.excludedApps().size(), 2u);
}

TEST_F(ControllerTest, ExcludingTheRecordedApplicationClosesItsRecordAndStopsRecordingIt) {
    RecorderController& c = started();
    type(u"before");
    loop.advanceBy(0.5);
    c.excludeCurrentApp();
    settle();
    ASSERT_EQ(recordsOnDisk("2024-05-01").size(), 1u);
    EXPECT_TRUE(recordsOnDisk("2024-05-01")[0].isFinal);
    EXPECT_TRUE(c.isRecording());
    EXPECT_EQ(c.status(), "此应用已排除");
    type(u"before and after");
    loop.advanceBy(2.0);
    EXPECT_EQ(recordsOnDisk("2024-05-01")[0].text(), "before");
    EXPECT_EQ(c.excludedApps(), (std::vector<AppIdentity>{{"Text Editor", "org.gnome.TextEditor"}}));
}

TEST_F(ControllerTest, TheProgramNeverExcludesItselfFromTheMenu) {
    RecorderController& c = started();
    type(u"x");
    loop.advanceBy(0.5);
    ASSERT_TRUE(c.currentApp());
    // Seen from the menu, the current application is this program itself.
    desktop.ownID = c.currentApp()->bundleID;
    c.excludeCurrentApp();
    EXPECT_TRUE(c.excludedApps().empty());
    EXPECT_TRUE(desktop.data.empty());
}

TEST_F(ControllerTest, ExportFileNameFollowsTheDaysOfTheRecords) {
    struct Case {
        std::vector<std::string> days;
        bool jsonl;
        std::string name;
    };
    const std::vector<Case> cases = {
        {{"2024-05-01"}, false, "Brantle-2024-05-01.md"},
        {{"2024-05-03", "2024-05-01", "2024-05-02"}, false, "Brantle-2024-05-01_2024-05-03.md"},
        {{"2024-05-01", "2024-05-01"}, true, "Brantle-2024-05-01.jsonl"},
        {{}, false, "Brantle-2024-05-02.md"},  // today in Tokyo
    };
    for (const Case& c : cases) {
        std::vector<InputRecord> records;
        for (const std::string& day : c.days) records.push_back(recordOn(day, 60, "x"));
        EXPECT_EQ(RecorderController::exportFileName(records, c.jsonl, testing::kControllerStart + 13 * 3600, "Asia/Tokyo"),
                  c.name);
    }
}

TEST_F(ControllerTest, ExportWritesWhereChosenButNeverIntoTheDailyFolder) {
    RecorderController& c = started();
    const std::vector<InputRecord> records{recordOn("2024-05-01", 60, "shared")};

    desktop.savePanelAnswers = {std::nullopt};
    EXPECT_FALSE(c.exportRecords(records, false));
    EXPECT_FALSE(c.lastError());
    EXPECT_EQ(desktop.savePanelRequests.back().title, "导出记录");
    EXPECT_EQ(desktop.savePanelRequests.back().prompt, "保存");
    EXPECT_EQ(desktop.savePanelRequests.back().initialFileName, "Brantle-2024-05-01.md");

    std::filesystem::create_directory_symlink(dataDirectory / "Daily", folder.path() / "daily-link");
    for (const auto& refused : {dataDirectory / "Daily" / "copy.md", dataDirectory / "Daily" / "sub" / "copy.md",
                                folder.path() / "daily-link" / "copy.md"}) {
        desktop.savePanelAnswers = {refused};
        EXPECT_FALSE(c.exportRecords(records, false)) << refused;
        EXPECT_EQ(c.lastError(), "请把导出的副本保存到记录文件夹以外。");
        c.clearError();
    }
    EXPECT_FALSE(std::filesystem::exists(dataDirectory / "Daily" / "copy.md"));

    desktop.savePanelAnswers = {dataDirectory / "copy.md", folder.path() / "records.jsonl"};
    EXPECT_TRUE(c.exportRecords(records, false));
    EXPECT_EQ(testing::readFile(dataDirectory / "copy.md"), RecordExport::sharingMarkdown(records));
    EXPECT_TRUE(c.exportRecords(records, true));
    EXPECT_EQ(testing::readFile(folder.path() / "records.jsonl"), RecordExport::jsonl(records));

    desktop.savePanelAnswers = {folder.path() / "no-such-folder" / "x.md"};
    EXPECT_FALSE(c.exportRecords(records, false));
    ASSERT_TRUE(c.lastError());
    EXPECT_EQ(c.lastError()->rfind("导出未成功：", 0), 0u);
}

TEST_F(ControllerTest, CopyPutsTheSharingTextOnTheClipboard) {
    RecorderController& c = started();
    EXPECT_TRUE(c.copyRecords({}));
    EXPECT_EQ(desktop.clipboard, "# 输入记录\n\n");
    desktop.clipboardAcceptsText = false;
    EXPECT_FALSE(c.copyRecords({recordOn("2024-05-01", 1, "x")}));
}

TEST_F(ControllerTest, DeletingWhileRecordingRemovesTheRecordAndRecordingGoesOn) {
    RecorderController& c = started();
    type(u"keep");
    platform.clearFocus();
    settle();
    platform.focus("note");
    type(u"keep drop");
    loop.advanceBy(0.2);
    ASSERT_EQ(c.records().size(), 1u);
    const Uuid kept = c.records()[0].id;
    // The open record is closed by the stop and deleted in the same save, before it was ever written.
    std::unordered_set<Uuid> ids{kept};
    c.deleteRecords(ids);
    settle();
    EXPECT_TRUE(c.isRecording());
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "等待输入"), statuses.end());
    const auto onDisk = recordsOnDisk("2024-05-01");
    ASSERT_EQ(onDisk.size(), 1u);
    EXPECT_EQ(onDisk[0].text(), " drop");

    c.deleteRecords({onDisk[0].id});
    settle();
    EXPECT_FALSE(std::filesystem::exists(dayFile("2024-05-01")));
    EXPECT_TRUE(c.records().empty());
}

TEST_F(ControllerTest, DeletingTheRecordBeingTypedNeverWritesItsUnsavedText) {
    RecorderController& c = started();
    type(u"draft");
    loop.advanceBy(1.0);
    ASSERT_EQ(recordsOnDisk("2024-05-01").size(), 1u);
    type(u"draft with a secret");  // not saved yet
    c.deleteRecords({c.records()[0].id});
    // The worker has whatever the deletion started; the file never holds the newer text.
    c.waitForStorage();
    for (const InputRecord& record : recordsOnDisk("2024-05-01")) {
        EXPECT_EQ(record.text().find("secret"), std::string::npos);
    }
    settle();
    EXPECT_FALSE(std::filesystem::exists(dayFile("2024-05-01")));
    EXPECT_TRUE(c.records().empty());
    EXPECT_EQ(c.unsavedCount(), 0u);
}

TEST_F(ControllerTest, DeletionDuringAFailedSaveIsNotUndoneByTheRetry) {
    RecorderController& c = started();
    type(u"regret");
    loop.advanceBy(1.0);
    ASSERT_EQ(c.records().size(), 1u);
    const Uuid id = c.records()[0].id;
    testing::writeFile(dayFile("2024-05-01"), "# damaged\n\nnot a record\n");
    type(u"regret more");
    platform.clearFocus();  // the final version: its save starts now and will fail
    c.deleteRecords({id});  // newer than the save in flight
    settle();
    ASSERT_TRUE(c.lastError());
    std::filesystem::remove(dayFile("2024-05-01"));
    c.retrySave();
    settle();
    EXPECT_FALSE(c.lastError());
    EXPECT_TRUE(recordsOnDisk("2024-05-01").empty());
    EXPECT_EQ(c.unsavedCount(), 0u);
}

TEST_F(ControllerTest, OpenDataFolderShowsTheDailyFolder) {
    RecorderController& c = started();
    c.openDataFolder();
    EXPECT_EQ(desktop.openedFolders, std::vector<std::filesystem::path>{dataDirectory / "Daily"});
    c.requestAccessibility();
    c.requestInputMonitoring();
    EXPECT_EQ(desktop.openedPrivacyPanes, (std::vector<PrivacyPane>{PrivacyPane::accessibility, PrivacyPane::inputMonitoring}));
    c.requestClipboardAccess();
    EXPECT_EQ(desktop.clipboardReads, 1);
}

}  // namespace
}  // namespace brantle
