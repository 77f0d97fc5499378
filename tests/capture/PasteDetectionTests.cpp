/*
 * Plays paste signals into a scripted platform and checks how the text that follows is marked in
 * the last record. The usual path is a signal (a key, a click in an open menu, or Return on a
 * selected item), then a new reading of the field through type, then a comparison of the record's
 * runs with the expected text and origin. A signal leaves a pending paste, and the next changed
 * reading is held against the clipboard: equal text is a paste, other text is unconfirmed. The
 * last tests cover the event tap through which keys are seen.
 */
#include "CaptureTestSupport.h"
#include "Platform/Capture/CaptureStatus.h"
#include "Platform/Scripted/ScriptedKeys.h"

namespace brantle::testing {
namespace {

using namespace CaptureStatus;
using Runs = std::vector<std::pair<std::string, TextOrigin>>;

// In key names "cmd" stands for the Control modifier: the scenario reader's tests parse
// "cmd+shift+v" and find control set. This is therefore Ctrl+V.
const KeyDown kCtrlV = keyNamed("cmd+v");

class PasteTest : public CaptureTest {
  protected:
    // The editor's field holds "x", the clipboard "abc".
    void SetUp() override {
        // The field starts with "x" so that a later reading of "xabc" gains exactly "abc", the
        // clipboard's text. The "x" was there before capture began and does not show up in the
        // expected runs.
        platform.setClipboardText(u"abc");
        startInEditor(u"x");
    }
};

struct KeyCase {
    std::string name;
    bool pastes;

    // GoogleTest prints a parameter through this operator, so a failing case shows its key name
    // instead of the struct's raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.name; }
};

class PasteKeyTest : public PasteTest, public ::testing::WithParamInterface<KeyCase> {};

// The text that arrives is the same "abc" in each case and equals the clipboard, so the key alone
// decides the origin. Without a paste key, matching the clipboard is not enough and the run stays
// input.
TEST_P(PasteKeyTest, OnlyThePasteCombinationsSignalAPaste) {
    platform.pressKey(keyNamed(GetParam().name));
    type("note", u"xabc");
    EXPECT_EQ(runsOf(lastRecord()),
              (Runs{{"abc", GetParam().pastes ? TextOrigin::paste : TextOrigin::input}}));
}

// Insert pastes with Shift alone; adding or substituting Control does not count, while V needs
// Control and tolerates Shift or Alt beside it. No name generator is given, as "+" is not allowed
// in a GoogleTest name; the cases are numbered instead.
INSTANTIATE_TEST_SUITE_P(Keys, PasteKeyTest,
                         ::testing::Values(KeyCase{"cmd+v", true}, KeyCase{"cmd+shift+v", true},
                                           KeyCase{"cmd+alt+v", true},
                                           KeyCase{"shift+insert", true}, KeyCase{"v", false},
                                           KeyCase{"shift+v", false}, KeyCase{"cmd+insert", false},
                                           KeyCase{"cmd+shift+insert", false},
                                           KeyCase{"cmd+c", false}, KeyCase{"return", false}));

TEST_F(PasteTest, PastedTextThatDiffersFromTheClipboardIsUnconfirmed) {
    platform.pressKey(kCtrlV);
    // The field gains "abd" while the clipboard holds "abc". The key was seen, so the run is not
    // plain input, but the mismatch keeps it from being marked as a paste.
    type("note", u"xabd");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abd", TextOrigin::unconfirmed}}));
}

TEST_F(PasteTest, AClipboardThatMayNotBeReadLeavesThePasteUnconfirmed) {
    // With access set to ask, the clipboard cannot be compared with the field. Even the matching
    // "abc" then ends as unconfirmed, which separates this case from a confirmed paste.
    platform.setClipboardAccess(ClipboardAccess::ask);
    platform.pressKey(kCtrlV);
    type("note", u"xabc");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", TextOrigin::unconfirmed}}));
}

struct DelayCase {
    double delay;
    TextOrigin origin;

    friend std::ostream& operator<<(std::ostream& out, const DelayCase& c) {
        return out << c.delay << " s";
    }
};

class PasteDelayTest : public PasteTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(PasteDelayTest, APendingPasteLastsTwoSeconds) {
    platform.pressKey(kCtrlV);
    // The delay is scripted time between the key and the reading, so the test does not really
    // wait.
    loop.advanceBy(GetParam().delay);
    type("note", u"xabc");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", GetParam().origin}}));
}

// The limit is inclusive: a reading 2.0 s after the key still takes the paste, while at 2.5 s the
// same text is input.
INSTANTIATE_TEST_SUITE_P(Delays, PasteDelayTest,
                         ::testing::Values(DelayCase{1.5, TextOrigin::paste},
                                           DelayCase{2.0, TextOrigin::paste},
                                           DelayCase{2.5, TextOrigin::input}));

TEST_F(PasteTest, APasteIsUsedByTheFirstChangedReadingOnly) {
    platform.pressKey(kCtrlV);
    type("note", u"xabc");
    // The second reading gains another "abc", again equal to the clipboard, but the first one has
    // used up the signal. The runs differ in origin, so they stay two runs rather than one
    // "abcabc".
    type("note", u"xabcabc");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", TextOrigin::paste}, {"abc", TextOrigin::input}}));
}

TEST_F(PasteTest, APasteNeverCarriesOverToAnotherField) {
    addField("title", kEditorPID);
    // The key is pressed while "note" has the focus, so the pending paste belongs to that field.
    // Moving to "title" drops it, although both fields are in the same application.
    platform.pressKey(kCtrlV);
    platform.focus("title");
    type("title", u"abc");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", TextOrigin::input}}));

    // Back in the first field within the two seconds: the paste went with the field.
    platform.focus("note");
    type("note", u"xabc");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", TextOrigin::input}}));
}

TEST_F(PasteTest, ACompositionInBetweenKeepsThePaste) {
    platform.pressKey(kCtrlV);
    // The range is location 1, length 1: the "n" after the "x" is still being composed. This
    // reading must not use up the paste, or the finished "abc" below would be marked as input.
    platform.setText("note", u"xn", UTF16Range{1, 1});
    platform.setText("note", u"xabc", std::nullopt);
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", TextOrigin::paste}}));
}

// A menu of the editor whose children are `filler` items without paste titles followed by one
// paste item titled `title` with the frame (10, 100, 80, 20).
void addMenu(ScriptedCapturePlatform& platform, size_t filler, std::string title) {
    ScriptedElement menu;
    menu.pid = kEditorPID;
    menu.role = Role::menu;
    // The fillers come first, so the paste item is child number filler + 1. With filler 59 they
    // are item0 to item58 and the paste item is the sixtieth child.
    for (size_t index = 0; index < filler; ++index) {
        ScriptedElement item;
        item.pid = kEditorPID;
        item.role = Role::menuItem;
        item.title = "Item " + std::to_string(index);
        item.frame = Frame{{10, 100}, {80, 20}};  // overlapping: only paste items count
        const std::string id = "item" + std::to_string(index);
        platform.setElement(id, item);
        menu.children.push_back(id);
    }
    ScriptedElement paste;
    paste.pid = kEditorPID;
    paste.role = Role::menuItem;
    paste.title = std::move(title);
    paste.frame = Frame{{10, 100}, {80, 20}};
    // The identifiers "paste" and "menu" are fixed; the tests use them to post notifications and
    // to change the item. The menu is set last, once its list of children is complete.
    platform.setElement("paste", paste);
    menu.children.push_back("paste");
    platform.setElement("menu", menu);
}

struct MenuClickCase {
    std::string name;
    size_t position;  // 1-based child position of the paste item
    Point click;
    TextOrigin origin;

    friend std::ostream& operator<<(std::ostream& out, const MenuClickCase& c) {
        return out << c.name;
    }
};

class PasteMenuClickTest : public PasteTest, public ::testing::WithParamInterface<MenuClickCase> {};

// The menu has to open before the click, since opening is what makes its paste items known, and
// the text arrives after the menu has closed. The paste signalled by the click must therefore
// outlive the menu.
TEST_P(PasteMenuClickTest, AClickOnATrackedPasteItemSignalsAPaste) {
    const MenuClickCase& menuCase = GetParam();
    addMenu(platform, menuCase.position - 1, "粘贴");
    platform.postMenuNotification(Notification::menuOpened, "menu");
    platform.click(menuCase.click);
    platform.postMenuNotification(Notification::menuClosed, "menu");
    type("note", u"xabc");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", menuCase.origin}}));
    // Closing forgets the menu's registrations.
    EXPECT_EQ(platform.registrations(kEditorPID).size(), 7u);
}

// The frame covers x from 10 up to but not including 90, and y from 100 up to but not including
// 120. So (10, 100) hits, while (90, 110) lies on the far edge, 10 + 80, and misses. The sixtieth
// child is still tracked and the sixty-first is not, which fixes the limit on the children
// examined.
INSTANTIATE_TEST_SUITE_P(
    Clicks, PasteMenuClickTest,
    ::testing::Values(MenuClickCase{"Inside", 1, {50, 110}, TextOrigin::paste},
                      MenuClickCase{"AtTheOrigin", 1, {10, 100}, TextOrigin::paste},
                      MenuClickCase{"AtTheFarEdge", 1, {90, 110}, TextOrigin::input},
                      MenuClickCase{"Outside", 1, {50, 130}, TextOrigin::input},
                      MenuClickCase{"SixtiethChild", 60, {50, 110}, TextOrigin::paste},
                      MenuClickCase{"SixtyFirstChild", 61, {50, 110}, TextOrigin::input}),
    [](const auto& test) { return test.param.name; });

TEST_F(PasteTest, AMenuThatOpenedRegistersItsPasteItemsAndClosingForgetsThem) {
    addMenu(platform, 2, "Paste");
    platform.postMenuNotification(Notification::menuOpened, "menu");
    const std::vector<std::string> registered = platform.registrations(kEditorPID);
    // Only the last two registrations are compared, as the editor's own come before them. The
    // paste item is registered first, then the closing of the menu; the two filler items add
    // nothing between or after them.
    EXPECT_EQ(std::vector<std::string>(registered.end() - 2, registered.end()),
              (std::vector<std::string>{"paste AXMenuItemSelected", "menu AXMenuClosed"}));
    platform.postMenuNotification(Notification::menuClosed, "menu");
    EXPECT_EQ(platform.registrations(kEditorPID).size(), 7u);
}

TEST_F(PasteTest, AnItemWithoutAFrameIsNeverHit) {
    addMenu(platform, 0, "Paste");
    ScriptedElement paste = platform.element("paste");
    // The click below lands where the frame would have been, at (50, 110), so the missing frame
    // alone makes the difference.
    paste.frame.reset();
    platform.setElement("paste", paste);
    platform.postMenuNotification(Notification::menuOpened, "menu");
    platform.click({50, 110});
    type("note", u"xabc");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", TextOrigin::input}}));
}

struct ReturnCase {
    std::string title;
    std::string key;
    TextOrigin origin;

    friend std::ostream& operator<<(std::ostream& out, const ReturnCase& c) {
        return out << c.title << " + " << c.key;
    }
};

class PasteMenuReturnTest : public PasteTest, public ::testing::WithParamInterface<ReturnCase> {};

// Selection, key, closing and text must come in this order: Return counts because the paste item
// is the selected one at that moment, and the text is read after the menu is gone.
TEST_P(PasteMenuReturnTest, ReturnOnASelectedPasteItemSignalsAPaste) {
    addMenu(platform, 0, GetParam().title);
    platform.postMenuNotification(Notification::menuOpened, "menu");
    platform.postMenuNotification(Notification::menuItemSelected, "paste");
    platform.pressKey(keyNamed(GetParam().key));
    platform.postMenuNotification(Notification::menuClosed, "menu");
    type("note", u"xabc");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", GetParam().origin}}));
}

// Titles are matched with regard to case, so "paste" is no paste title although "Paste" is. The
// last case shows that selecting a paste item is not a signal by itself; the key must be Return or
// Enter.
INSTANTIATE_TEST_SUITE_P(Titles, PasteMenuReturnTest,
                         ::testing::Values(ReturnCase{"Paste and Match Style", "return",
                                                      TextOrigin::paste},
                                           ReturnCase{"粘贴并匹配样式", "enter", TextOrigin::paste},
                                           ReturnCase{"貼上", "return", TextOrigin::paste},
                                           ReturnCase{"paste", "return", TextOrigin::input},
                                           ReturnCase{"Copy", "return", TextOrigin::input},
                                           ReturnCase{"Paste", "v", TextOrigin::input}));

TEST_F(PasteTest, SelectingAnotherItemForgetsTheSelectedPasteItem) {
    addMenu(platform, 1, "Paste");
    platform.postMenuNotification(Notification::menuOpened, "menu");
    platform.postMenuNotification(Notification::menuItemSelected, "paste");
    // The newest selection replaces the one before it, so Return now chooses "item0" and signals
    // nothing.
    platform.postMenuNotification(Notification::menuItemSelected, "item0");
    platform.pressKey(keyNamed("return"));
    type("note", u"xabc");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", TextOrigin::input}}));
}

TEST_F(PasteTest, WithdrawnInputMonitoringRemovesTheTapAndLimitsPasteMarking) {
    EXPECT_EQ(statuses.back(), status(kRecording, "Text Editor", "org.gnome.TextEditor"));
    platform.setInputMonitoringGranted(false);
    // The withdrawal takes effect while the loop runs; after 0.35 s the tap must be gone. Ctrl+V
    // is then not seen, and the matching "abc" can only count as input, which is what the limited
    // status tells the user.
    loop.advanceBy(0.35);
    EXPECT_EQ(platform.eventTapCount(), 0u);
    platform.pressKey(kCtrlV);
    type("note", u"xabc");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", TextOrigin::input}}));
    EXPECT_EQ(statuses.back(),
              status(kRecordingPasteLimited, "Text Editor", "org.gnome.TextEditor"));

    platform.setInputMonitoringGranted(true);
    loop.advanceBy(2.0);  // no sooner than two seconds after the last attempt
    EXPECT_EQ(platform.eventTapCount(), 1u);
    type("note", u"xabcd");
    EXPECT_EQ(statuses.back(), status(kRecording, "Text Editor", "org.gnome.TextEditor"));
}

// Built on CaptureTest rather than PasteTest, because tap creation must be set to fail before
// capture starts, and PasteTest already starts it in SetUp.
TEST_F(CaptureTest, AFailedTapIsTriedAgainNoSoonerThanTwoSecondsLater) {
    platform.setEventTapCreationFails(true);
    startInEditor();
    EXPECT_EQ(platform.eventTapAttempts(), 1u);
    EXPECT_EQ(statuses.back(),
              status(kRecordingPasteLimited, "Text Editor", "org.gnome.TextEditor"));
    // At 1.9 s the loop has run for a while, yet the count stays at one, so the two seconds hold
    // back the retry. Creation is then allowed again before the second attempt falls due.
    loop.advanceBy(1.9);
    EXPECT_EQ(platform.eventTapAttempts(), 1u);
    platform.setEventTapCreationFails(false);
    loop.advanceBy(0.2);  // the poll at 2.1 s
    EXPECT_EQ(platform.eventTapAttempts(), 2u);
    EXPECT_TRUE(platform.isAnyEventTapEnabled());
    loop.advanceBy(0.35);
    EXPECT_EQ(statuses.back(), status(kRecording, "Text Editor", "org.gnome.TextEditor"));
}

TEST_F(PasteTest, ATapTheSystemDisabledIsEnabledAgainAtOnce) {
    // The loop is not advanced between disabling and checking, so the tap has to be enabled again
    // within the call itself, for either reason. The paste at the end shows that keys still arrive
    // through it.
    platform.disableEventTaps(TapDisabledReason::timeout);
    EXPECT_TRUE(platform.isAnyEventTapEnabled());
    platform.disableEventTaps(TapDisabledReason::userInput);
    EXPECT_TRUE(platform.isAnyEventTapEnabled());
    platform.pressKey(kCtrlV);
    type("note", u"xabc");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", TextOrigin::paste}}));
}

TEST_F(PasteTest, APasteKeyFirstBringsTheFieldUpToDateWithFocus) {
    // Focus moved to another field without a notification; the paste belongs to the new one.
    addField("title", kEditorPID);
    platform.focus("title", false);
    platform.pressKey(kCtrlV);
    type("title", u"abc");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", TextOrigin::paste}}));
    EXPECT_EQ(lastRecord().app.bundleID, "org.gnome.TextEditor");
}

}  // namespace
}  // namespace brantle::testing
