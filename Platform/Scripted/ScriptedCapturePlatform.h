#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Capture/ObserverRegistry.h"

namespace brantle {

// A text field's composition reported as text markers, the way web content does it.
struct ScriptedMarkers {
    bool isMarkerRange = true;
    std::optional<std::int64_t> startIndex;
    std::optional<std::int64_t> endIndex;
    std::optional<std::u16string> text;  // none: the composed text cannot be read
};

// How a field offers its text: as a plain value, as an attributed value, or only through its
// length and a range request.
enum class TextAccess { value, attributedValue, rangeOnly };

struct Frame {
    Point origin;
    Size size;
};

// One accessibility element of the scripted desktop.
struct ScriptedElement {
    ProcessID pid = 0;
    Role role = Role::unknown;
    std::optional<Subrole> subrole;
    std::optional<std::string> parent;  // element id
    std::vector<std::string> children;  // element ids
    std::optional<std::u16string> text;
    bool readable = true;  // false: every text read fails
    std::optional<UTF16Range> marked;
    std::optional<ScriptedMarkers> markers;
    std::optional<bool> enabled;
    std::optional<bool> editable;
    std::optional<std::string> title;
    std::optional<Frame> frame;
    TextAccess textAccess = TextAccess::value;
};

// Attributes that change silently; unset members stay as they are.
struct ElementChange {
    std::optional<Role> role;
    std::optional<Subrole> subrole;
    std::optional<bool> enabled;
    std::optional<bool> editable;
    std::optional<std::string> title;
    std::optional<bool> readable;
    std::optional<Frame> frame;
};

// A desktop made of scripted applications and elements: a complete capture platform for the
// capture service, and a control side that tests and the replay tool drive. Control calls that
// the real desktop would announce (focus, text, application switches, key presses, ...) deliver
// the matching notification or event synchronously, on the caller's thread, to whoever
// registered for it.
class ScriptedCapturePlatform : public CapturePlatform {
  public:
    ScriptedCapturePlatform();

    // --- Control side -------------------------------------------------------------------

    void setOwnProcess(ProcessID pid, std::optional<std::string> bundleID);
    void addApplication(Application app);
    // The application quits: it is no longer running or frontmost.
    void removeApplication(ProcessID pid);
    // Adds or replaces an element silently.
    void setElement(const std::string& id, ScriptedElement element);
    bool hasElement(const std::string& id) const;
    // The element's current state; it must exist.
    const ScriptedElement& element(const std::string& id) const;
    void addFile(std::string path);

    // Makes the application frontmost (none: no application is) and announces the activation.
    void setFrontmost(std::optional<ProcessID> pid);
    // Focuses the element in its application and, unless told not to, announces the focus
    // change there.
    void focus(const std::string& id, bool announce = true);
    // Focuses nothing in the frontmost application and announces it.
    void clearFocus();
    // Changes the text (and the marked range) of an element and announces the value change.
    void setText(const std::string& id, std::u16string text, std::optional<UTF16Range> marked = {});
    void setMarkers(const std::string& id, std::optional<ScriptedMarkers> markers);
    void change(const std::string& id, const ElementChange& change);
    // Announces the element's destruction; from then on it is gone.
    void destroy(const std::string& id);
    // Announces a menu notification (opened, selected, closed) of the element's application.
    void postMenuNotification(Notification notification, const std::string& id);

    void setClipboardText(std::optional<std::u16string> text);
    void setPrimarySelectionText(std::optional<std::u16string> text);
    void setClipboardAccess(ClipboardAccess access);

    // Input through the event tap: delivered to every enabled tap while input monitoring is
    // granted.
    void pressKey(KeyDown key);
    void click(Point location);
    void middleClick(Point location);
    // The system switches every tap off and tells its handler.
    void disableEventTaps(TapDisabledReason reason);

    void setSecureInput(bool on);
    // A change announces that the login session resigned or became active.
    void setSessionActive(bool active);
    void setAccessibilityTrusted(bool trusted);
    void setInputMonitoringGranted(bool granted);
    void setObserverCreationFails(bool fails);
    // Tap creation fails even with input monitoring granted.
    void setEventTapCreationFails(bool fails) { eventTapCreationFails_ = fails; }

    // --- Inspection, for tests ----------------------------------------------------------

    size_t workspaceObserverCount() const { return registry_.workspaceObserverCount(); }
    size_t observerCount() const { return registry_.observerCount(); }
    // The element ids (or "app:" + pid) and notification names registered by the observers of
    // a process, in the order added.
    std::vector<std::string> registrations(ProcessID pid) const;
    size_t eventTapCount() const { return registry_.eventTapCount(); }
    bool isAnyEventTapEnabled() const { return registry_.isAnyEventTapEnabled(); }
    size_t eventTapAttempts() const { return tapAttempts_; }
    bool manualAccessibilityEnabled(ProcessID pid) const {
        return manualAccessibility_.contains(pid);
    }
    std::optional<double> globalMessagingTimeout() const { return globalTimeout_; }
    std::optional<double> messagingTimeout(const std::string& elementID) const;
    size_t textReads(const std::string& id) const;
    const std::vector<UTF16Range>& rangeRequests() const { return rangeRequests_; }

    // The handle the platform gives out for an element id, to compare with what callbacks get.
    static Element handle(const std::string& id);
    static Element applicationHandle(ProcessID pid);

    // --- The capture platform -----------------------------------------------------------

    bool isAccessibilityTrusted() override { return accessibilityTrusted_; }
    bool isSecureInputEnabled() override { return secureInput_; }
    bool isSessionActive() override { return sessionActive_; }
    bool isInputMonitoringGranted() override { return inputMonitoring_; }

    std::optional<Application> frontmostApplication() override;
    std::optional<Application> applicationForProcess(ProcessID pid) override;
    ProcessID ownProcessID() override { return ownPID_; }
    std::optional<std::string> ownBundleID() override { return ownBundleID_; }
    bool fileExists(const std::string& path) override { return files_.contains(path); }

    WorkspaceToken observeWorkspace(WorkspaceEvent event, std::function<void()> callback) override;
    void removeWorkspaceObserver(WorkspaceToken token) override;

    Element applicationElement(ProcessID pid) override { return applicationHandle(pid); }
    void setGlobalMessagingTimeout(double seconds) override { globalTimeout_ = seconds; }
    void setMessagingTimeout(const Element& element, double seconds) override;
    std::optional<ProcessID> processID(const Element& element) override;
    std::optional<Role> role(const Element& element) override;
    std::optional<Subrole> subrole(const Element& element) override;
    std::optional<bool> isEnabled(const Element& element) override;
    std::optional<bool> isEditable(const Element& element) override;
    std::optional<Element> focusedElement(const Element& application) override;
    std::optional<Element> parent(const Element& element) override;
    std::optional<std::vector<Element>> children(const Element& element) override;
    std::optional<std::string> title(const Element& element) override;
    std::optional<Point> position(const Element& element) override;
    std::optional<Size> size(const Element& element) override;
    void enableManualAccessibility(const Element& application) override;

    FieldValue value(const Element& element) override;
    std::optional<std::int64_t> numberOfCharacters(const Element& element) override;
    std::optional<std::u16string> stringForRange(const Element& element, UTF16Range range) override;
    std::optional<UTF16Range> markedRange(const Element& element) override;
    std::optional<TextMarkers> markedTextMarkers(const Element& element) override;
    std::optional<std::int64_t> textMarkerIndex(const Element& element, const TextMarkers& markers,
                                                MarkerEnd end) override;
    std::optional<std::u16string> stringForTextMarkers(const Element& element,
                                                       const TextMarkers& markers) override;

    std::optional<ObserverID> createObserver(ProcessID pid, NotificationHandler handler) override;
    bool addNotification(ObserverID observer, const Element& element,
                         Notification notification) override;
    void removeNotification(ObserverID observer, const Element& element,
                            Notification notification) override;
    void releaseObserver(ObserverID observer) override;

    std::optional<EventTapID> createEventTap(InputEventHandler handler) override;
    void setEventTapEnabled(EventTapID tap, bool enabled) override;
    void releaseEventTap(EventTapID tap) override;

    ClipboardAccess clipboardAccess() override { return clipboardAccess_; }
    std::optional<std::u16string> clipboardText() override { return clipboard_; }
    std::optional<std::u16string> primarySelectionText() override { return primarySelection_; }

    // How long a field reported unfocused stays observed (none unless set).
    void setFocusLossGrace(double seconds) { focusLossGrace_ = seconds; }
    double focusLossGrace() const override { return focusLossGrace_; }

  private:
    double focusLossGrace_ = 0;
    // The element an identity names, when it still exists.
    const ScriptedElement* find(const Element& element) const;
    ScriptedElement& existing(const std::string& id);
    // A readable text of an element, or none.
    const std::u16string* readableText(const Element& element) const;
    void notify(ProcessID pid, const Element& element, Notification notification);
    void deliver(const InputEvent& event);

    bool accessibilityTrusted_ = true;
    bool secureInput_ = false;
    bool inputMonitoring_ = true;
    bool sessionActive_ = true;
    bool observerCreationFails_ = false;
    bool eventTapCreationFails_ = false;
    ProcessID ownPID_ = 1;
    std::optional<std::string> ownBundleID_ = "org.brantle.Brantle";

    std::map<ProcessID, Application> applications_;
    std::optional<ProcessID> frontmost_;
    std::map<std::string, ScriptedElement> elements_;
    std::map<ProcessID, std::string> focused_;
    std::set<std::string> files_;
    std::set<ProcessID> manualAccessibility_;

    std::optional<std::u16string> clipboard_;
    std::optional<std::u16string> primarySelection_;
    ClipboardAccess clipboardAccess_ = ClipboardAccess::alwaysAllow;

    std::uint64_t nextID_ = 1;
    ObserverRegistry registry_;
    size_t tapAttempts_ = 0;

    std::optional<double> globalTimeout_;
    std::map<std::string, double> timeouts_;
    std::map<std::string, size_t> textReads_;
    std::vector<UTF16Range> rangeRequests_;
};

}  // namespace brantle
