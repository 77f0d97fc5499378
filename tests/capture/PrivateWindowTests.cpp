/*
 * Checks that text in a private browser window is neither read nor recorded, while normal windows
 * of the same browser are captured as usual. The fixture builds trees of scripted elements, and
 * the title of the window above the focused field, together with the bundle identifier, decides
 * which case applies. The tests focus a field, type into it, let the loop run where polls matter,
 * and then look at the last status, the records in mutations and the number of text reads. The
 * read count matters on its own: a missing record would not show that the text was left alone.
 */
#include <algorithm>

#include "CaptureTestSupport.h"
#include "Platform/Capture/CaptureRules.h"
#include "Platform/Capture/CaptureStatus.h"

namespace brantle::testing {
namespace {

using namespace CaptureStatus;

constexpr ProcessID kBrowserPID = 300;

// A browser whose window holds a page with a text area `depth` elements below the window:
// window < document < (depth - 1 groups) < area, as a browser builds its tree.
class PrivateWindowTest : public CaptureTest {
  protected:
    void addBrowser(const std::string& bundleID) {
        // The last two values are the bundle path, here absent, and the flag for a regular
        // application. The name is "Browser" whatever the identifier, and the recording status is
        // expected to show it.
        platform.addApplication({kBrowserPID, bundleID, "Browser", std::nullopt, true});
    }
    // The prefix keeps the elements of several windows apart, as in "private-area" and
    // "normal-area". With the default depth of 2 the chain is window, level1 (the web area), area;
    // with depth 1 the loop would not run and the area would sit directly in the window.
    void addWindowWithArea(const std::string& prefix, const std::string& title, int depth = 2) {
        ScriptedElement window;
        window.pid = kBrowserPID;
        window.role = Role::window;
        window.title = title;
        platform.setElement(prefix + "window", std::move(window));
        std::string above = prefix + "window";
        for (int level = 1; level < depth; ++level) {
            const std::string id = prefix + "level" + std::to_string(level);
            addElement(id, kBrowserPID, level == 1 ? Role::webArea : Role::group, above);
            above = id;
        }
        ScriptedElement area;
        area.pid = kBrowserPID;
        area.role = Role::textArea;
        area.parent = above;
        // An empty text rather than none: the field starts as a readable one that holds nothing,
        // so whatever is typed later is gained text.
        area.text = u"";
        platform.setElement(prefix + "area", std::move(area));
    }
    bool anyRecordFrom(const std::string& bundleID) const {
        return std::any_of(mutations.begin(), mutations.end(), [&](const RecordMutation& m) {
            // The check for an upsert comes first because the record is asked for only on
            // mutations that carry one.
            return m.isUpsert() && m.record().app.bundleID == bundleID;
        });
    }
};

struct WindowCase {
    std::string bundleID;
    std::string title;
    bool isPrivate;

    friend std::ostream& operator<<(std::ostream& out, const WindowCase& c) {
        return out << c.bundleID << " \"" << c.title << "\"";
    }
};

class WindowTitleTest : public PrivateWindowTest,
                        public ::testing::WithParamInterface<WindowCase> {};

// Starts in the editor with "ab" so that a record is open when the focus moves to the browser. A
// private window must close that record as final and add none of its own; a normal window must
// start a record for the browser.
TEST_P(WindowTitleTest, PrivateWindowsCloseTheRecordAndAreNeverRead) {
    const WindowCase& window = GetParam();
    addBrowser(window.bundleID);
    addWindowWithArea("", window.title);
    startInEditor();
    type("note", u"ab");
    focusIn(kBrowserPID, "area");
    type("area", u"typed in the browser");
    // Three more seconds give the polls a chance to read the field, so a read count of zero covers
    // more than the moment of focus.
    loop.advanceBy(3.0);

    // The title rule is also checked directly, so a failure tells a wrong rule from a service that
    // does not apply it.
    EXPECT_EQ(isPrivateWindowTitle(window.bundleID, window.title), window.isPrivate);
    if (window.isPrivate) {
        EXPECT_EQ(statuses.back(), status(kPausedPrivateWindow));
        EXPECT_EQ(platform.textReads("area"), 0u);
        EXPECT_FALSE(anyRecordFrom(window.bundleID));
        EXPECT_EQ(lastRecord().text(), "ab");
        EXPECT_TRUE(lastRecord().isFinal);
    } else {
        EXPECT_EQ(statuses.back(), status(kRecording, "Browser", window.bundleID));
        EXPECT_EQ(lastRecord().app.bundleID, window.bundleID);
        EXPECT_EQ(lastRecord().text(), "typed in the browser");
    }
}

// The titles as the browsers name their windows in English, simplified and traditional Chinese.
INSTANTIATE_TEST_SUITE_P(
    Titles, WindowTitleTest,
    ::testing::Values(
        WindowCase{"firefox-esr", "Note page — Mozilla Firefox Private Browsing", true},
        WindowCase{"firefox-esr", "Note page — Mozilla Firefox 隐私浏览", true},
        WindowCase{"firefox-esr", "Note page — Mozilla Firefox 隱私瀏覽模式", true},
        WindowCase{"firefox", "Mozilla Firefox Private Browsing", true},
        WindowCase{"org.mozilla.firefox", "Note page — Mozilla Firefox Private Browsing", true},
        WindowCase{"firefox-esr", "Note page — Mozilla Firefox", false},
        // A page may call itself anything; the browser's own name comes last.
        WindowCase{"firefox-esr", "Private Browsing (Incognito) — Mozilla Firefox", false},
        WindowCase{"chromium", "Note page - Chromium (Incognito)", true},
        WindowCase{"chromium", "Note page - Chromium (Guest)", true},
        WindowCase{"chromium", "Note page - Chromium（无痕）", true},
        WindowCase{"chromium", "Note page - Chromium（访客）", true},
        WindowCase{"chromium", "Note page - Chromium (無痕模式)", true},
        WindowCase{"chromium", "Note page - Chromium (訪客)", true},
        WindowCase{"google-chrome", "Note page - Google Chrome (Incognito)", true},
        WindowCase{"chromium", "Note page - Chromium", false},
        WindowCase{"chromium", "Note page — Private Browsing - Chromium", false},
        // Each browser's own marks only, and none for other applications.
        WindowCase{"chromium", "Note page - Chromium Private Browsing", false},
        WindowCase{"firefox-esr", "Note page — Mozilla Firefox (Incognito)", false},
        WindowCase{"org.gnome.TextEditor", "Private Browsing", false},
        WindowCase{"org.kde.kate", "notes (Incognito)", false}));

TEST_F(PrivateWindowTest, AFieldDeepInsideFramesOfAPrivateWindowIsStillFound) {
    addBrowser("chromium");
    // The area sits exactly kMaximumWindowDepth steps below its window. The search upwards must
    // include that last step; stopping one short would miss the window, and a field without a
    // window is recorded.
    addWindowWithArea("", "Note page - Chromium (Incognito)", CaptureService::kMaximumWindowDepth);
    startInEditor();
    focusIn(kBrowserPID, "area");
    type("area", u"secret");
    loop.advanceBy(3.0);

    EXPECT_EQ(statuses.back(), status(kPausedPrivateWindow));
    EXPECT_EQ(platform.textReads("area"), 0u);
    EXPECT_FALSE(anyRecordFrom("chromium"));
}

TEST_F(PrivateWindowTest, TheOutermostWindowCountsNotAPageDialog) {
    addBrowser("firefox-esr");
    addWindowWithArea("private-", "Mozilla Firefox Private Browsing");
    addWindowWithArea("normal-", "Notes — Mozilla Firefox");
    // A page's dialog inside each window, named like the other kind of window.
    for (const auto& [prefix, dialogTitle] :
         {std::pair<std::string, std::string>{"private-", "Sign in — Mozilla Firefox"},
          {"normal-", "Sign in — Mozilla Firefox Private Browsing"}}) {
        ScriptedElement dialog;
        dialog.pid = kBrowserPID;
        dialog.role = Role::window;
        dialog.title = dialogTitle;
        // The dialog hangs below the web area, giving window, level1, dialog, login. Going up from
        // the login field meets the dialog's misleading title first, so the search must go on to
        // the outermost window.
        dialog.parent = prefix + "level1";
        platform.setElement(prefix + "dialog", std::move(dialog));
        ScriptedElement field;
        field.pid = kBrowserPID;
        field.role = Role::textField;
        field.parent = prefix + "dialog";
        field.text = u"";
        platform.setElement(prefix + "login", std::move(field));
    }
    startInEditor();
    focusIn(kBrowserPID, "private-login");
    type("private-login", u"secret");
    EXPECT_EQ(statuses.back(), status(kPausedPrivateWindow));
    EXPECT_EQ(platform.textReads("private-login"), 0u);

    // The opposite case: the dialog is titled like a private window, but the window around it is a
    // normal one, so the text is recorded.
    platform.focus("normal-login");
    type("normal-login", u"name");
    EXPECT_EQ(lastRecord().app.bundleID, "firefox-esr");
    EXPECT_EQ(lastRecord().text(), "name");
}

TEST_F(PrivateWindowTest, AFieldWithoutAWindowAboveItIsRecorded) {
    addBrowser("firefox-esr");
    // This field has no window above it and so no title to judge. It counts as normal and is
    // recorded, even for a browser that has private windows.
    addField("area", kBrowserPID);
    startInEditor();
    focusIn(kBrowserPID, "area");
    type("area", u"abc");

    EXPECT_EQ(lastRecord().app.bundleID, "firefox-esr");
    EXPECT_EQ(lastRecord().text(), "abc");
}

TEST_F(PrivateWindowTest, MovingBetweenPrivateAndNormalWindowsOfOneBrowser) {
    addBrowser("firefox-esr");
    addWindowWithArea("private-", "Mozilla Firefox Private Browsing");
    addWindowWithArea("normal-", "Notes — Mozilla Firefox");
    // The browser is put in front and its field focused before the service starts, so capture
    // begins in the normal window without passing through the editor.
    platform.setFrontmost(kBrowserPID);
    platform.focus("normal-area");
    service.start();
    type("normal-area", u"kept");

    platform.focus("private-area");
    type("private-area", u"not kept");
    loop.advanceBy(3.0);
    EXPECT_EQ(statuses.back(), status(kPausedPrivateWindow));
    EXPECT_EQ(lastRecord().text(), "kept");
    EXPECT_TRUE(lastRecord().isFinal);

    platform.focus("normal-area");
    type("normal-area", u"kept again");
    EXPECT_EQ(statuses.back(), status(kRecording, "Browser", "firefox-esr"));
    // The field already held "kept" when the focus came back, and the record with that text was
    // closed as final. The new record therefore holds only what was gained since, " again".
    EXPECT_EQ(lastRecord().text(), " again");
    EXPECT_EQ(platform.textReads("private-area"), 0u);
}

}  // namespace
}  // namespace brantle::testing
