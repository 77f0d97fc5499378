#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Capture/ObserverRegistry.h"
#include "Platform/Linux/AccessibilityStatus.h"
#include "Platform/Linux/AtspiConnection.h"
#include "Platform/Linux/AtspiEventStream.h"
#include "Platform/Linux/DesktopApplications.h"
#include "Platform/Linux/ElementMemory.h"
#include "Platform/Linux/EventIntake.h"
#include "Platform/Linux/FieldReader.h"
#include "Platform/Linux/InputMethodWatcher.h"
#include "Platform/Linux/LinuxCapturePlatform.h"
#include "Platform/Linux/SessionActivityWatcher.h"
#include "Platform/Linux/X11InputWatcher.h"
#include "Platform/Linux/X11SelectionReader.h"

namespace brantle::linux_capture {

// The capture platform behind makeLinuxCapturePlatform. It owns the connection to the
// accessibility bus and the watchers, and hands the capture service's questions to the part
// that answers them: DesktopApplications (which application is which, and in front),
// EventIntake (notifications and the focus), FieldReader (text) and, for the other questions
// about elements, itself (LinuxCapturePlatformElements.cpp).
class LinuxCapturePlatform final : public CapturePlatform {
  public:
    explicit LinuxCapturePlatform(LinuxCapturePlatformOptions options);
    ~LinuxCapturePlatform() override;
    LinuxCapturePlatform(const LinuxCapturePlatform&) = delete;
    LinuxCapturePlatform& operator=(const LinuxCapturePlatform&) = delete;

    bool isAccessibilityTrusted() override;
    bool isSecureInputEnabled() override { return false; }
    bool isSessionActive() override { return !session_ || session_->isActive(); }
    bool isInputMonitoringGranted() override { return input_ != nullptr; }

    std::optional<Application> frontmostApplication() override;
    std::optional<Application> applicationForProcess(ProcessID pid) override;
    ProcessID ownProcessID() override { return DesktopApplications::ownProcessID(); }
    std::optional<std::string> ownBundleID() override;
    bool fileExists(const std::string& path) override;

    WorkspaceToken observeWorkspace(WorkspaceEvent event, std::function<void()> callback) override;
    void removeWorkspaceObserver(WorkspaceToken token) override;

    Element applicationElement(ProcessID pid) override;
    void setGlobalMessagingTimeout(double seconds) override;
    // libatspi has one time-out for every call.
    void setMessagingTimeout(const Element&, double) override {}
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
    // Chromium-based applications on Linux expose their tree when an assistive technology
    // listens, which this program does; there is nothing to switch on.
    void enableManualAccessibility(const Element&) override {}
    std::optional<std::string> statusWithoutContent(const Application& app) override;
    // Firefox reports its document, or nothing, as focused for a moment while it rearranges an
    // editor under typing or a paste; the next readings find the field again.
    double focusLossGrace() const override { return 1.0; }

    FieldValue value(const Element& element) override;
    std::optional<std::int64_t> numberOfCharacters(const Element& element) override;
    std::optional<std::u16string> stringForRange(const Element& element,
                                                 UTF16Range range) override;

    std::optional<UTF16Range> markedRange(const Element& element) override;
    std::optional<TextMarkers> markedTextMarkers(const Element&) override { return std::nullopt; }
    std::optional<std::int64_t> textMarkerIndex(const Element&, const TextMarkers&,
                                                MarkerEnd) override {
        return std::nullopt;
    }
    std::optional<std::u16string> stringForTextMarkers(const Element&,
                                                       const TextMarkers&) override {
        return std::nullopt;
    }

    std::optional<ObserverID> createObserver(ProcessID pid, NotificationHandler handler) override;
    bool addNotification(ObserverID observer, const Element& element,
                         Notification notification) override;
    void removeNotification(ObserverID observer, const Element& element,
                            Notification notification) override;
    void releaseObserver(ObserverID observer) override;

    std::optional<EventTapID> createEventTap(InputEventHandler handler) override;
    void setEventTapEnabled(EventTapID tap, bool enabled) override;
    void releaseEventTap(EventTapID tap) override;

    ClipboardAccess clipboardAccess() override { return ClipboardAccess::alwaysAllow; }
    std::optional<std::u16string> clipboardText() override;
    std::optional<std::u16string> primarySelectionText() override;

    // Input events handed to taps that handle them later, on another thread: fields read
    // meanwhile give their reading from before the input, as they do inside a tap's handler,
    // until `inputHandled` is called once for each time `handedOn` was.
    void handInputOn(std::function<void()> handedOn);
    void inputHandled();

  private:
    // Connects to the accessibility bus announced now (again after it was replaced); false
    // while there is none.
    bool connectToBus();
    // Listens to what capture needs now: nothing while it is stopped, text events only while
    // a field is observed.
    void updateEventInterest();
    void deliverInput(const InputEvent& event);

    LinuxCapturePlatformOptions options_;
    // First, so it goes last.
    AtspiConnection connection_;
    bool busReplaced_ = false;
    std::function<void()> inputHandedOn_;
    int inputsBeingHandled_ = 0;
    int callTimeoutMilliseconds_ = 800;
    AccessibilityStatus status_;
    bool trusted_ = false;
    double trustCheckedAt_ = -1;

    ObserverID nextID_ = 1;
    ObserverRegistry registry_;
    DesktopApplications applications_;
    ElementMemory memory_;
    FieldReader reader_;
    EventIntake intake_;

    std::unique_ptr<X11InputWatcher> input_;
    std::unique_ptr<X11SelectionReader> selection_;  // opened at the first middle click
    std::unique_ptr<SessionActivityWatcher> session_;
    std::unique_ptr<InputMethodWatcher> inputMethod_;  // opened with the accessibility bus
    // Last, so it goes first: its callbacks reach every member above.
    std::unique_ptr<AtspiEventStream> events_;
};

}  // namespace brantle::linux_capture
