#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include "DesktopTestSupport.h"
#include "Core/RecordStatistics.h"
#include "Kelvora/Views/AIImportView.h"
#include "Kelvora/Views/ExportRow.h"
#include "Kelvora/Views/ExportSelection.h"
#include "Kelvora/Views/RecordsView.h"
#include "Kelvora/Views/RecordsWindow.h"
#include "Kelvora/Views/Sidebar.h"
#include "Kelvora/Views/TimelineHeader.h"

namespace brantle {
namespace {

using testing::DesktopTest;

InputRecord recordIn(const std::string& day, double seconds, const std::string& text, AppIdentity app,
                     std::vector<TextRun> runs = {}) {
    InputRecord record = testing::recordOn(day, seconds, text);
    record.app = std::move(app);
    if (!runs.empty()) record.runs = std::move(runs);
    return record;
}

const AppIdentity kEditor{"Text Editor", "org.gnome.TextEditor"};
const AppIdentity kMail{"Evolution", "org.gnome.Evolution"};

// Five records over three days in two applications, in the store's (ascending) order.
RecordList journal() {
    return RecordList(std::vector<InputRecord>{
        recordIn("2024-04-28", 3600, "river walk notes", kEditor),
        recordIn("2024-04-30", 3600, "lunch with Anna", kMail),
        recordIn("2024-04-30", 7200, " lunch again", kEditor),
        recordIn("2024-05-01", 3600, "照片 from the trip", kMail),
        recordIn("2024-05-01", 7200, "deadline river", kEditor),
    });
}

ExportSelection selectionOf(const RecordList& records, ExportRange range, std::string appID = {},
                            std::string query = {}) {
    return ExportSelection(records, {}, std::move(range), std::move(appID), std::move(query));
}

std::vector<std::string> texts(const ExportSelection& selection) {
    std::vector<std::string> out;
    for (size_t position : selection.filtered()) out.push_back(selection.records()[position].text());
    return out;
}

TEST(ExportRangeTest, OpensOnTheBrowsersDayOrOnEveryRecordedDay) {
    const RecordList records = journal();
    const Instant now = testing::kDesktopStart;
    EXPECT_EQ(initialExportRange(records, std::string("2024-04-30"), now, "UTC"), (ExportRange{"2024-04-30", "2024-04-30"}));
    EXPECT_EQ(initialExportRange(records, std::nullopt, now, "UTC"), (ExportRange{"2024-04-28", "2024-05-01"}));
    // No records, or a day that is no date: today.
    EXPECT_EQ(initialExportRange(RecordList(), std::nullopt, now, "UTC"), (ExportRange{"2024-05-01", "2024-05-01"}));
    EXPECT_EQ(initialExportRange(records, std::string("damaged"), now, "UTC"), (ExportRange{"2024-05-01", "2024-05-01"}));
}

TEST(ExportRangeTest, MovingOneEndPastTheOtherDragsItAlong) {
    struct Case {
        bool moveStart;
        std::string key;
        ExportRange expected;
    } const cases[] = {
        {true, "2024-05-03", {"2024-05-03", "2024-05-03"}},
        {true, "2024-04-29", {"2024-04-29", "2024-05-01"}},
        {false, "2024-04-20", {"2024-04-20", "2024-04-20"}},
        {false, "2024-05-09", {"2024-04-28", "2024-05-09"}},
    };
    for (const Case& test : cases) {
        ExportRange range{"2024-04-28", "2024-05-01"};
        if (test.moveStart) {
            moveRangeStart(range, test.key);
        } else {
            moveRangeEnd(range, test.key);
        }
        EXPECT_EQ(range, test.expected) << test.key;
    }
}

TEST(ExportPreviewTest, ShortensToOneHundredCharactersAndThreeLines) {
    const std::string hundredFifty(150, 'x');
    struct Case {
        std::string text;
        std::string preview;
        bool shortened;
    } const cases[] = {
        {hundredFifty, std::string(100, 'x'), true},
        {"a\nb\nc\nd\ne", "a\nb\nc", true},
        {"a\nb\nc", "a\nb\nc", false},
        {"a\n\n\nd", "a\n\n", true},  // empty lines count as lines
        {std::string(100, 'y'), std::string(100, 'y'), false},
        // Characters, not bytes: 101 emoji of several code points each.
        {[] { std::string s; for (int i = 0; i < 101; ++i) s += "👍🏽"; return s; }(),
         [] { std::string s; for (int i = 0; i < 100; ++i) s += "👍🏽"; return s; }(), true},
    };
    for (const Case& test : cases) {
        const ExportPreview preview = exportPreview(test.text);
        EXPECT_EQ(preview.text, test.preview) << test.text;
        EXPECT_EQ(preview.shortened, test.shortened) << test.text;
    }
}

TEST(ExportSelectionTest, FiltersByRangeApplicationAndUntrimmedQuery) {
    const RecordList records = journal();
    EXPECT_EQ(texts(selectionOf(records, {"2024-04-30", "2024-04-30"})),
              (std::vector<std::string>{"lunch with Anna", " lunch again"}));
    EXPECT_EQ(texts(selectionOf(records, {"2024-04-28", "2024-05-01"}, kEditor.bundleID)),
              (std::vector<std::string>{"river walk notes", " lunch again", "deadline river"}));
    // The application name matches too, case-insensitively.
    EXPECT_EQ(texts(selectionOf(records, {"2024-04-28", "2024-05-01"}, {}, "EVOLUTION")).size(), 2u);
    // A leading space stays part of the query here.
    EXPECT_EQ(texts(selectionOf(records, {"2024-04-28", "2024-05-01"}, {}, " lunch")),
              (std::vector<std::string>{" lunch again"}));
    EXPECT_EQ(texts(selectionOf(records, {"2024-04-28", "2024-05-01"}, {}, "lunch")).size(), 2u);
}

TEST(ExportSelectionTest, RangeEndsAnywhereAndUnknownApplicationsAgreeWithAPlainFilter) {
    // Days out of order in the list, with gaps between them.
    std::vector<InputRecord> list;
    const char* const days[] = {"2024-04-28", "2024-03-01", "2024-04-30", "2023-12-31", "2024-04-28", "2024-05-02"};
    for (size_t index = 0; index < std::size(days); ++index) {
        list.push_back(recordIn(days[index], 60.0 * static_cast<double>(index), "note " + std::to_string(index),
                                index % 2 ? kMail : kEditor));
    }
    const RecordList records(list);
    const char* const ends[] = {"2023-01-01", "2023-12-31", "2024-01-15", "2024-04-28", "2024-04-29",
                                "2024-04-30", "2024-05-02", "2025-01-01"};
    const std::string apps[] = {"", kEditor.bundleID, kMail.bundleID, "org.unknown"};
    for (const char* start : ends) {
        for (const char* end : ends) {
            if (std::string(start) > end) continue;  // the sheet keeps its range ordered
            for (const std::string& app : apps) {
                std::vector<std::string> expected;
                for (const InputRecord& record : list) {
                    if (record.day >= start && record.day <= end && record.matches(app, ""))
                        expected.push_back(record.text());
                }
                EXPECT_EQ(texts(selectionOf(records, {start, end}, app)), expected)
                    << start << " … " << end << " " << app;
            }
        }
    }
}

TEST(ExportSelectionTest, TypingOnNarrowsAndDeletingWidensAgain) {
    const RecordList records = journal();
    ExportSelection selection = selectionOf(records, {"2024-04-28", "2024-05-01"});
    const std::vector<std::pair<std::string, size_t>> steps = {
        {"r", 4}, {"ri", 3}, {"river", 2}, {"river ", 1}, {"rive", 2}, {"", 5}, {"LUNCH", 2}, {"LUNCH A", 1}};
    for (const auto& [query, listed] : steps) {
        selection.setQuery(query);
        EXPECT_EQ(selection.filtered().size(), listed) << query;
    }
}

TEST(ExportSelectionTest, UntickedRecordsStayUntickedWhileFilteredAway) {
    const RecordList records = journal();
    ExportSelection selection = selectionOf(records, {"2024-04-28", "2024-05-01"});
    ASSERT_TRUE(selection.setChecked(records[0].id, false));
    ASSERT_TRUE(selection.setChecked(records[4].id, false));
    EXPECT_EQ(selection.selectedCount(), 3u);

    selection.setQuery("lunch");
    EXPECT_EQ(selection.filtered().size(), 2u);
    EXPECT_EQ(selection.selectedCount(), 2u);  // only records currently listed count
    EXPECT_TRUE(selection.allSelected());

    selection.setQuery("");
    EXPECT_FALSE(selection.isChecked(records[0].id));
    EXPECT_FALSE(selection.isChecked(records[4].id));
    EXPECT_EQ(selection.selectedCount(), 3u);
    EXPECT_EQ(selection.selectedCharacters(), characterCount(records[1]) + characterCount(records[2]) +
                                                  characterCount(records[3]));
}

TEST(ExportSelectionTest, SelectAllActsOnListedRecordsOnly) {
    const RecordList records = journal();
    ExportSelection selection = selectionOf(records, {"2024-04-28", "2024-05-01"});
    selection.setChecked(records[0].id, false);  // hidden by the filter below
    selection.setAppID(kMail.bundleID);
    ASSERT_TRUE(selection.allSelected());
    selection.toggleAll();
    EXPECT_EQ(selection.selectedCount(), 0u);
    EXPECT_TRUE(selection.selectedRecords().empty());
    selection.toggleAll();
    EXPECT_EQ(selection.selectedCount(), 2u);
    selection.setAppID("");
    EXPECT_FALSE(selection.isChecked(records[0].id));
    EXPECT_TRUE(selection.isChecked(records[1].id));
}

TEST(ExportSelectionTest, ApplicationsOfAllRecordsFirstNameWinning) {
    std::vector<InputRecord> list = {recordIn("2024-04-01", 10, "a", AppIdentity{"Mail (old)", kMail.bundleID}),
                                     recordIn("2024-05-01", 10, "b", kMail), recordIn("2024-05-01", 20, "c", kEditor)};
    const ExportSelection selection = selectionOf(RecordList(list), {"2024-05-01", "2024-05-01"});
    ASSERT_EQ(selection.applications().size(), 2u);
    EXPECT_EQ(selection.applications()[0].name, "Mail (old)");
    EXPECT_EQ(selection.applications()[1].name, "Text Editor");
}

TEST(ExportTextsTest, SummaryAndOutcomes) {
    EXPECT_EQ(selectAllTitle(3, 3), QStringLiteral("取消全选"));
    EXPECT_EQ(selectAllTitle(2, 3), QStringLiteral("全选"));
    EXPECT_EQ(selectAllTitle(0, 0), QStringLiteral("全选"));
    EXPECT_EQ(exportSummary(2, 5), QStringLiteral("已选 2 / 5 条"));
    EXPECT_EQ(exportCharacters(12345), QStringLiteral("·  12,345 字"));
    EXPECT_EQ(copyOutcome(true, 1234), QStringLiteral("已复制 1234 条记录"));
    EXPECT_EQ(copyOutcome(false, 3), QStringLiteral("无法复制，请重试。"));
    EXPECT_EQ(saveOutcome(true, 3, std::string("old")), QStringLiteral("已保存 3 条记录"));
    EXPECT_EQ(saveOutcome(false, 3, std::string("磁盘已满")), QStringLiteral("磁盘已满"));
    EXPECT_EQ(saveOutcome(false, 3, std::nullopt), std::nullopt);
}

class ExportSheetTest : public DesktopTest {
protected:
    std::unique_ptr<AIImportView> open(const RecordList& records, ExportOpening opening) {
        if (!app) launch();
        auto view = std::make_unique<AIImportView>(AIImportView::Services{app->controller(), icons, loop}, records,
                                                   RecordSearchIndex::Facts{}, std::move(opening),
                                                   themeColors(Appearance::light));
        view->show();
        return view;
    }
    static QString summaryOf(const AIImportView& view) {
        return view.summary()->text() + QStringLiteral("  ") + view.characters()->text();
    }
    ApplicationIconProvider icons{desktop};
};

TEST_F(ExportSheetTest, OpensOnTheDayWithOnlyItsRecords) {
    const auto view = open(journal(), ExportOpening{std::string("2024-04-30"), "", "river"});
    EXPECT_EQ(view->startPicker()->date(), QDate(2024, 4, 30));
    EXPECT_EQ(view->endPicker()->date(), QDate(2024, 4, 30));
    // "river" matches two records on other days, none on this one.
    EXPECT_TRUE(view->rows().empty());
    EXPECT_TRUE(view->emptyText()->isVisible());
    EXPECT_EQ(summaryOf(*view), QStringLiteral("已选 0 / 0 条  ·  0 字"));
    EXPECT_FALSE(view->selectAllButton()->isEnabled());
    EXPECT_FALSE(view->copyButton()->isEnabled());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->searchField()->text(), QStringLiteral("river"));
}

TEST_F(ExportSheetTest, RangeFromAllDaysWhateverTheFilters) {
    const auto view = open(journal(), ExportOpening{std::nullopt, kMail.bundleID, "照片"});
    EXPECT_EQ(view->startPicker()->date(), QDate(2024, 4, 28));
    EXPECT_EQ(view->endPicker()->date(), QDate(2024, 5, 1));
    EXPECT_EQ(view->applicationPicker()->currentText(), QStringLiteral("Evolution"));
    ASSERT_EQ(view->rows().size(), 1u);
}

TEST_F(ExportSheetTest, PickersKeepTheRangeOrdered) {
    const auto view = open(journal(), ExportOpening{});
    view->startPicker()->setDate(QDate(2024, 5, 3));
    EXPECT_EQ(view->endPicker()->date(), QDate(2024, 5, 3));
    view->endPicker()->setDate(QDate(2024, 4, 29));
    EXPECT_EQ(view->startPicker()->date(), QDate(2024, 4, 29));
    EXPECT_EQ(view->selection().range(), (ExportRange{"2024-04-29", "2024-04-29"}));
}

TEST_F(ExportSheetTest, SelectAllButtonTextAndEffect) {
    const auto view = open(journal(), ExportOpening{});
    ASSERT_EQ(view->rows().size(), 5u);
    EXPECT_EQ(view->selectAllButton()->text(), QStringLiteral("取消全选"));
    view->selectAllButton()->click();
    EXPECT_EQ(view->selectAllButton()->text(), QStringLiteral("全选"));
    for (ExportRow* row : view->rows()) EXPECT_FALSE(row->checkBox()->isChecked());
    EXPECT_TRUE(summaryOf(*view).startsWith(QStringLiteral("已选 0 / 5 条")));
    EXPECT_FALSE(view->copyButton()->isEnabled());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    view->rows()[1]->checkBox()->click();
    EXPECT_EQ(view->selection().selectedCount(), 1u);
    EXPECT_EQ(view->selectAllButton()->text(), QStringLiteral("全选"));
    EXPECT_TRUE(view->copyButton()->isEnabled());
}

TEST_F(ExportSheetTest, EnterInTheFieldsPressesNoButton) {
    const RecordList records(std::vector<InputRecord>{
        recordIn("2024-05-01", 10, std::string(150, 'x'), kEditor),
        recordIn("2024-05-01", 20, "short", kEditor),
    });
    const auto view = open(records, ExportOpening{});
    ASSERT_EQ(view->rows().size(), 2u);
    view->rows()[1]->checkBox()->click();
    ASSERT_EQ(view->selection().selectedCount(), 1u);
    for (QWidget* field : std::initializer_list<QWidget*>{view->searchField(), view->startPicker(), view->endPicker()}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(field, key);
            EXPECT_EQ(view->selection().selectedCount(), 1u) << "select all pressed from " << field->metaObject()->className();
            EXPECT_FALSE(view->rows()[1]->checkBox()->isChecked());
            EXPECT_FALSE(view->rows()[0]->isExpanded());
            EXPECT_EQ(view->feedback(), std::nullopt) << "copied from " << field->metaObject()->className();
            EXPECT_TRUE(view->isVisible());
        }
    }
    EXPECT_EQ(desktop.clipboard, std::nullopt);
}

TEST_F(ExportSheetTest, DatePickersAndTheirCalendarsAreInChinese) {
    const auto view = open(journal(), ExportOpening{});
    for (QDateEdit* picker : {view->startPicker(), view->endPicker()}) {
        ASSERT_NE(picker->calendarWidget(), nullptr);
        EXPECT_EQ(picker->calendarWidget()->locale().language(), QLocale::Chinese);
        EXPECT_EQ(picker->calendarWidget()->locale().monthName(5), QStringLiteral("五月"));
    }
}

TEST_F(ExportSheetTest, TicksSurviveTypingANarrowerQuery) {
    const auto view = open(journal(), ExportOpening{});
    view->rows()[0]->checkBox()->click();  // "river walk notes"
    view->rows()[4]->checkBox()->click();  // "deadline river"
    typeInto(view->searchField(), QStringLiteral("lunch"));
    EXPECT_EQ(view->rows().size(), 2u);
    EXPECT_TRUE(summaryOf(*view).startsWith(QStringLiteral("已选 2 / 2 条")));
    view->clearSearchButton()->click();
    ASSERT_EQ(view->rows().size(), 5u);
    EXPECT_FALSE(view->rows()[0]->checkBox()->isChecked());
    EXPECT_FALSE(view->rows()[4]->checkBox()->isChecked());
    EXPECT_TRUE(summaryOf(*view).startsWith(QStringLiteral("已选 3 / 5 条")));
}

TEST_F(ExportSheetTest, LongRecordsExpandAndCollapse) {
    const RecordList records(std::vector<InputRecord>{
        recordIn("2024-05-01", 10, std::string(150, 'x'), kEditor),
        recordIn("2024-05-01", 20, "1\n2\n3\n4\n5", kEditor),
        recordIn("2024-05-01", 30, "1\n2\n3", kEditor),
    });
    const auto view = open(records, ExportOpening{});
    ASSERT_EQ(view->rows().size(), 3u);
    ExportRow* wide = view->rows()[0];
    ASSERT_NE(wide->expandButton(), nullptr);
    EXPECT_EQ(wide->shownText(), QString(100, u'x') + QStringLiteral("…"));
    EXPECT_EQ(wide->expandButton()->text(), QStringLiteral("展开全文"));
    wide->expandButton()->click();
    EXPECT_EQ(wide->shownText(), QString(150, u'x'));
    EXPECT_EQ(wide->expandButton()->text(), QStringLiteral("收起"));
    wide->expandButton()->click();
    EXPECT_EQ(wide->expandButton()->text(), QStringLiteral("展开全文"));
    EXPECT_EQ(view->rows()[1]->shownText(), QStringLiteral("1\n2\n3…"));
    EXPECT_EQ(view->rows()[2]->expandButton(), nullptr);
    EXPECT_EQ(view->rows()[2]->shownText(), QStringLiteral("1\n2\n3"));
}

TEST_F(ExportSheetTest, RowsCoverTheListHoweverTallAndAreBuiltLazily) {
    std::vector<InputRecord> records;
    for (int minute = 0; minute < 200; ++minute) records.push_back(recordIn("2024-05-01", minute * 60.0, "short", kEditor));
    const auto view = open(RecordList(std::move(records)), ExportOpening{});
    const auto covered = [&] {
        int height = 0;
        for (ExportRow* row : view->rows()) height += row->height();
        return height;
    };
    for (const int sheetHeight : {600, 2400}) {
        view->resize(680, sheetHeight);
        QCoreApplication::processEvents();
        EXPECT_GE(covered(), view->list()->viewport()->height()) << sheetHeight;
        EXPECT_LT(view->rows().size(), 200u) << sheetHeight;
    }
    // Scrolling to the end of what is built builds more.
    const size_t built = view->rows().size();
    view->list()->verticalScrollBar()->setValue(view->list()->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_GT(view->rows().size(), built);
}

TEST_F(ExportSheetTest, TextIsShownAsTypedWithExtraLineSpacing) {
    const std::string text = "  <b>bold?</b> & \"quotes\"\n\tindented  line\n%1 %2 ";
    const auto view = open(RecordList(std::vector<InputRecord>{recordIn("2024-05-01", 10, text, kEditor)}),
                           ExportOpening{});
    ASSERT_EQ(view->rows().size(), 1u);
    QLabel* label = view->rows()[0]->textLabel();
    EXPECT_EQ(view->rows()[0]->shownText(), QString::fromStdString(text));
    // What the label draws, markup and spaces included, is the record's text.
    QTextDocument drawn;
    drawn.setHtml(label->text());
    EXPECT_EQ(drawn.toPlainText(), QString::fromStdString(text));
    // Three lines, each followed by 4 extra pixels.
    EXPECT_GE(label->heightForWidth(600), 3 * (label->fontMetrics().lineSpacing() + 4));
}

TEST_F(ExportSheetTest, PasteTagOnlyForConfirmedPastes) {
    const RecordList records(std::vector<InputRecord>{
        recordIn("2024-05-01", 10, "", kEditor, {TextRun{"typed ", TextOrigin::input}, TextRun{"pasted", TextOrigin::paste}}),
        recordIn("2024-05-01", 20, "", kEditor, {TextRun{"typed ", TextOrigin::input}, TextRun{"maybe", TextOrigin::unconfirmed}}),
    });
    const auto view = open(records, ExportOpening{});
    ASSERT_EQ(view->rows().size(), 2u);
    EXPECT_FALSE(view->rows()[0]->pasteTag()->isHidden());
    EXPECT_TRUE(view->rows()[1]->pasteTag()->isHidden());
}

TEST_F(ExportSheetTest, CopyReportsTheOutcomeUntilTheSelectionChanges) {
    const auto view = open(journal(), ExportOpening{});
    view->rows()[0]->checkBox()->click();
    view->rows()[1]->checkBox()->click();
    EXPECT_EQ(view->messageLine()->text(), kExportWarning);
    view->copyButton()->click();
    EXPECT_EQ(view->messageLine()->text(), QStringLiteral("已复制 3 条记录"));
    ASSERT_TRUE(desktop.clipboard.has_value());
    // The selected records, in the list's order.
    EXPECT_LT(desktop.clipboard->find("lunch again"), desktop.clipboard->find("deadline river"));
    EXPECT_EQ(desktop.clipboard->find("river walk"), std::string::npos);

    view->chooseApplication(kEditor.bundleID);
    EXPECT_EQ(view->feedback(), std::nullopt);
    EXPECT_EQ(view->messageLine()->text(), kExportWarning);

    desktop.clipboardAcceptsText = false;
    view->copyButton()->click();
    EXPECT_EQ(view->messageLine()->text(), QStringLiteral("无法复制，请重试。"));
    view->rows()[0]->checkBox()->click();
    EXPECT_EQ(view->messageLine()->text(), kExportWarning);
}

TEST_F(ExportSheetTest, SaveReportsSavedFailedOrNothingOnCancel) {
    const auto view = open(journal(), ExportOpening{});
    desktop.savePanelAnswers = {folder.path() / "out.md", folder.path() / "missing" / "dir" / "out.md", std::nullopt};
    view->saveButton()->click();
    EXPECT_EQ(view->messageLine()->text(), QStringLiteral("已保存 5 条记录"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "out.md"));

    view->saveButton()->click();
    ASSERT_TRUE(app->controller().lastError().has_value());
    EXPECT_EQ(view->messageLine()->text(), QString::fromStdString(*app->controller().lastError()));

    app->controller().clearError();
    view->saveButton()->click();
    EXPECT_EQ(view->feedback(), std::nullopt);
    EXPECT_EQ(view->messageLine()->text(), kExportWarning);
}

TEST_F(ExportSheetTest, KeepsTheRecordsItOpenedWith) {
    launch();
    writeRecord("note", u"first note");
    const auto view = open(app->controller().records(), ExportOpening{});
    writeRecord("mail", u"a later message");
    ASSERT_EQ(app->controller().records().size(), 2u);
    EXPECT_EQ(view->selection().records().size(), 1u);
    EXPECT_EQ(view->rows().size(), 1u);
}

TEST_F(ExportSheetTest, ControlEOpensTheSheetOnWhatTheWindowShows) {
    launch();
    writeRecord("note", u"first note");
    writeRecord("mail", u"a message");
    view().navigateTo(std::nullopt);
    view().chooseApplication(view().content().applications.front().bundleID);
    view().setQuery("  note ");
    app->recordsWindow().activateWindow();
    QTest::keyClick(&app->recordsWindow(), Qt::Key_E, Qt::ControlModifier);
    // A button's shortcut clicks it with a short animation.
    for (int i = 0; i < 20 && !view().exportSheet(); ++i) QTest::qWait(25);
    AIImportView* sheet = view().exportSheet();
    ASSERT_NE(sheet, nullptr);
    // The window's query arrives trimmed; the first key typed cleared the application filter.
    EXPECT_EQ(sheet->searchField()->text(), QStringLiteral("note"));
    EXPECT_EQ(sheet->selection().appID(), "");
    EXPECT_EQ(sheet->rows().size(), 1u);
    sheet->closeButton()->click();
    settle();
    EXPECT_EQ(view().exportSheet(), nullptr);

    view().navigateTo(std::nullopt);
    view().header()->exportButton()->click();
    ASSERT_NE(view().exportSheet(), nullptr);
    EXPECT_EQ(view().exportSheet()->selection().filtered().size(), 2u);
    QTest::keyClick(view().exportSheet(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(view().exportSheet(), nullptr);
}

TEST_F(ExportSheetTest, ControlEInTheFocusedSearchFieldExportsInsteadOfMovingTheCursor) {
    launch();
    writeRecord("note", u"first note");
    QWidget& window = app->recordsWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit* search = view().sidebar()->searchField();
    search->setFocus();
    search->setText(QStringLiteral("abc"));
    search->setCursorPosition(0);
    ASSERT_EQ(QApplication::focusWidget(), search);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_NE(view().exportSheet(), nullptr);
    EXPECT_EQ(search->cursorPosition(), 0);
    view().exportSheet()->closeButton()->click();
    settle();

    // The statistics page has no export button, the key still works there.
    view().showStatistics();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_NE(view().exportSheet(), nullptr);
}

}  // namespace
}  // namespace brantle
