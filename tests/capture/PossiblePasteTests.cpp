// Pastes the accessibility tree does not name: a key or click that chooses an item of a menu
// holding the focus (GTK's context menus, items named in any language) and a middle click,
// which pastes the primary selection. Each counts only when the field gains exactly the
// pasted text; anything else stays typed.
#include <set>

#include "CaptureTestSupport.h"
#include "Platform/Scripted/ScriptedKeys.h"

namespace brantle::testing {
namespace {

using Runs = std::vector<std::pair<std::string, TextOrigin>>;

// The editor's field holds "x" and the clipboard "abc"; its menu "menu" has one item,
// "Einfügen", which no paste title matches.
class PossiblePasteTest : public CaptureTest {
  protected:
    void SetUp() override {
        platform.setClipboardText(u"abc");
        startInEditor(u"x");
        ScriptedElement item;
        item.pid = kEditorPID;
        item.role = Role::menuItem;
        item.title = "Einfügen";
        platform.setElement("item", item);
        ScriptedElement menu;
        menu.pid = kEditorPID;
        menu.role = Role::menu;
        menu.children = {"item"};
        platform.setElement("menu", menu);
    }

    // The menu opens and takes the focus, the way GTK opens a context menu.
    void openFocusedMenu() {
        platform.focus("menu");
        platform.postMenuNotification(Notification::menuOpened, "menu");
    }
    // The menu closes and the focus goes back to the field.
    void closeMenu() {
        platform.postMenuNotification(Notification::menuClosed, "menu");
        platform.focus("note");
    }

    std::set<std::string> recordIDs() const {
        std::set<std::string> ids;
        for (const RecordMutation& mutation : mutations) ids.insert(mutation.id().string());
        return ids;
    }
};

struct MenuChoiceCase {
    std::string name;
    bool menuFocused;      // false: the menu opened, the field kept the focus
    bool itemHighlighted;  // a (non-paste) item was announced as selected
    std::string key;       // empty: a click instead
    std::u16string fieldAfter;
    TextOrigin origin;
    // The platform tells of the focus back on the field (the menu closing under the click or
    // key) before the click or key itself arrives.
    bool focusBackFirst = false;

    friend std::ostream& operator<<(std::ostream& out, const MenuChoiceCase& c) {
        return out << c.name;
    }
};

class MenuChoiceTest : public PossiblePasteTest,
                       public ::testing::WithParamInterface<MenuChoiceCase> {};

TEST_P(MenuChoiceTest, CountsAsAPasteOnlyForExactlyTheClipboardsText) {
    const MenuChoiceCase& c = GetParam();
    if (c.menuFocused) {
        openFocusedMenu();
    } else {
        platform.postMenuNotification(Notification::menuOpened, "menu");
    }
    if (c.itemHighlighted) platform.postMenuNotification(Notification::menuItemSelected, "item");
    if (c.focusBackFirst) platform.focus("note");
    if (c.key.empty()) {
        platform.click({5000, 5000});  // the item has no frame to hit
    } else {
        platform.pressKey(keyNamed(c.key));
    }
    closeMenu();
    type("note", c.fieldAfter);
    // What the field gained after the "x" it held.
    const std::u16string gained = c.fieldAfter.substr(1);
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{std::string(gained.begin(), gained.end()), c.origin}}));
    EXPECT_EQ(recordIDs().size(), 1u) << "the menu did not end the field's record";
}

INSTANTIATE_TEST_SUITE_P(
    Choices, MenuChoiceTest,
    ::testing::Values(
        MenuChoiceCase{"MnemonicLetter", true, false, "p", u"xabc", TextOrigin::paste},
        MenuChoiceCase{"MnemonicLetterOtherText", true, false, "p", u"xabd", TextOrigin::input},
        MenuChoiceCase{"ReturnWithoutHighlight", true, false, "return", u"xabc", TextOrigin::paste},
        MenuChoiceCase{"LetterAfterHighlight", true, true, "p", u"xabc", TextOrigin::paste},
        MenuChoiceCase{"ReturnOnHighlightedOtherItem", true, true, "return", u"xabc",
                       TextOrigin::input},
        MenuChoiceCase{"LetterWhileFieldKeepsFocus", false, false, "p", u"xabc", TextOrigin::input},
        MenuChoiceCase{"ClickInFocusedMenu", true, false, "", u"xabc", TextOrigin::paste},
        MenuChoiceCase{"ClickInFocusedMenuOtherText", true, false, "", u"xabd", TextOrigin::input},
        MenuChoiceCase{"ClickWhileFieldKeepsFocus", false, false, "", u"xabc", TextOrigin::input},
        MenuChoiceCase{"ClickToldAfterTheFocusWentBack", true, false, "", u"xabc", TextOrigin::paste, true},
        MenuChoiceCase{"LetterToldAfterTheFocusWentBack", true, false, "p", u"xabc", TextOrigin::paste, true},
        MenuChoiceCase{"LetterToldAfterTheFocusWentBackOtherText", true, false, "p", u"xabd",
                       TextOrigin::input, true}),
    [](const auto& test) { return test.param.name; });

TEST_F(PossiblePasteTest, AFocusedMenuKeepsTheFieldAndItsRecord) {
    type("note", u"xa");
    openFocusedMenu();
    loop.advanceBy(1.0);  // polls while the menu has the focus
    closeMenu();
    type("note", u"xab");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"ab", TextOrigin::input}}));
    EXPECT_EQ(recordIDs().size(), 1u);
}

TEST_F(PossiblePasteTest, AKeyAfterTheMenuClosedIsTyped) {
    openFocusedMenu();
    closeMenu();
    platform.pressKey(keyNamed("p"));
    type("note", u"xabc");
    EXPECT_EQ(runsOf(lastRecord()), (Runs{{"abc", TextOrigin::input}}));
}

struct MiddleClickCase {
    std::string name;
    std::optional<std::u16string> primary;
    bool controlVBefore;  // Ctrl+V pressed just before, with the clipboard "abc"
    std::u16string fieldAfter;
    Runs runs;

    friend std::ostream& operator<<(std::ostream& out, const MiddleClickCase& c) {
        return out << c.name;
    }
};

class MiddleClickTest : public PossiblePasteTest,
                        public ::testing::WithParamInterface<MiddleClickCase> {};

TEST_P(MiddleClickTest, PastesThePrimarySelection) {
    const MiddleClickCase& c = GetParam();
    platform.setPrimarySelectionText(c.primary);
    if (c.controlVBefore) platform.pressKey(keyNamed("cmd+v"));
    platform.middleClick({10, 10});
    type("note", c.fieldAfter);
    EXPECT_EQ(runsOf(lastRecord()), c.runs);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, MiddleClickTest,
    ::testing::Values(
        MiddleClickCase{"SelectionInserted", u"sel", false, u"xsel", {{"sel", TextOrigin::paste}}},
        MiddleClickCase{"OtherTextTyped", u"sel", false, u"xsek", {{"sek", TextOrigin::input}}},
        MiddleClickCase{"NoSelection", std::nullopt, false, u"xsel", {{"sel", TextOrigin::input}}},
        MiddleClickCase{"EmptySelection", u"", false, u"xsel", {{"sel", TextOrigin::input}}},
        MiddleClickCase{
            "ClipboardPasteStillPending", u"sel", true, u"xabc", {{"abc", TextOrigin::paste}}}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace brantle::testing
