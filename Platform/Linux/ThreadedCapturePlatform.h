#pragma once

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Linux/AccessibilityThread.h"
#include "Platform/Linux/ApplicationPlaceholders.h"
#include "Platform/Linux/LinuxCapturePlatform.h"

namespace brantle::linux_capture {

class LinuxCapturePlatform;

// The Linux capture platform, run on the accessibility thread and asked from the capture
// service's thread, which also draws the program's windows. A question is waited for only so
// long: an application that stopped answering holds up the accessibility thread (each call into
// it waits for libatspi's time-out), and meanwhile every question gets the answer it got last
// time, or none. So the field being typed into stays as it was, observed, and what was typed in
// it is read once its application answers again. Callbacks come back to the capture service's
// thread through its GLib main context, in the order they were made.
class ThreadedCapturePlatform final : public CapturePlatform {
  public:
    // How long the capture service's thread waits for an answer, and longer only while the
    // platform's calls keep coming back.
    static constexpr std::chrono::milliseconds kAnswerTime{40};

    explicit ThreadedCapturePlatform(LinuxCapturePlatformOptions options);
    ~ThreadedCapturePlatform() override;
    ThreadedCapturePlatform(const ThreadedCapturePlatform&) = delete;
    ThreadedCapturePlatform& operator=(const ThreadedCapturePlatform&) = delete;

    bool isAccessibilityTrusted() override;
    bool isSecureInputEnabled() override { return false; }
    bool isSessionActive() override;
    bool isInputMonitoringGranted() override;

    std::optional<Application> frontmostApplication() override;
    std::optional<Application> applicationForProcess(ProcessID pid) override;
    ProcessID ownProcessID() override;
    std::optional<std::string> ownBundleID() override;
    bool fileExists(const std::string& path) override;

    WorkspaceToken observeWorkspace(WorkspaceEvent event, std::function<void()> callback) override;
    void removeWorkspaceObserver(WorkspaceToken token) override;

    Element applicationElement(ProcessID pid) override;
    void setGlobalMessagingTimeout(double seconds) override;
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
    void enableManualAccessibility(const Element&) override {}
    std::optional<std::string> statusWithoutContent(const Application& app) override;
    double focusLossGrace() const override { return focusLossGrace_; }

    FieldValue value(const Element& element) override;
    std::optional<std::int64_t> numberOfCharacters(const Element& element) override;
    std::optional<std::u16string> stringForRange(const Element& element, UTF16Range range) override;

    std::optional<UTF16Range> markedRange(const Element& element) override;
    std::optional<TextMarkers> markedTextMarkers(const Element&) override { return std::nullopt; }
    std::optional<std::int64_t> textMarkerIndex(const Element&, const TextMarkers&, MarkerEnd) override {
        return std::nullopt;
    }
    std::optional<std::u16string> stringForTextMarkers(const Element&, const TextMarkers&) override {
        return std::nullopt;
    }

    std::optional<ObserverID> createObserver(ProcessID pid, NotificationHandler handler) override;
    bool addNotification(ObserverID observer, const Element& element, Notification notification) override;
    void removeNotification(ObserverID observer, const Element& element, Notification notification) override;
    void releaseObserver(ObserverID observer) override;

    std::optional<EventTapID> createEventTap(InputEventHandler handler) override;
    void setEventTapEnabled(EventTapID tap, bool enabled) override;
    void releaseEventTap(EventTapID tap) override;

    ClipboardAccess clipboardAccess() override { return ClipboardAccess::alwaysAllow; }
    std::optional<std::u16string> clipboardText() override;
    std::optional<std::u16string> primarySelectionText() override;

  private:
    // What becomes of an answer that came after it was waited for.
    template <typename Result>
    struct LateAnswer {
        // On the platform's thread: undoes what the answer made, as nobody knows of it.
        std::function<void(LinuxCapturePlatform&, Result&)> undo;
        // On this thread: takes the answer in after all.
        std::function<void(Result&)> takeIn;
    };
    // Asks the platform on its thread and waits up to `limit`: nothing when no answer came,
    // and then nothing is asked until that question is done.
    template <typename Result>
    std::optional<Result> ask(std::function<Result(LinuxCapturePlatform&)> question,
                              std::chrono::milliseconds limit = kAnswerTime, LateAnswer<Result> late = {});
    // The answer to a question that has one (an optional or a field value), remembered under
    // `key`: when no answer comes in time, the last one given, which may be the answer that
    // came late last time (a focus search through a large document can take longer than the
    // wait every time it is made).
    template <typename Result>
    Result recall(const std::string& key, std::function<Result(LinuxCapturePlatform&)> question);
    // Runs `command` on the platform's thread later, in order with every question.
    void tell(std::function<void(LinuxCapturePlatform&)> command);
    // What the capture service asks first about a notification (where the application's
    // focus is now, the element's role; for a menu opening, its items' titles and where those
    // that paste are). They are answered on the platform's thread as the notification is handed
    // on, as they were in the handler before the thread, and remembered before the service
    // hears of it: an application busy opening a menu does not answer them in time when the
    // service asks.
    template <typename Answer>
    using AnswersOf = std::vector<std::pair<Element, Answer>>;
    struct NotificationAnswers {
        AnswersOf<std::optional<Element>> focused;
        AnswersOf<std::optional<Role>> roles;
        AnswersOf<std::optional<std::vector<Element>>> children;
        AnswersOf<std::optional<std::string>> titles;
        AnswersOf<std::optional<Point>> positions;
        AnswersOf<std::optional<Size>> sizes;
    };
    NotificationAnswers answersFor(ProcessID pid, const Element& element, Notification notification);
    void takeIn(const NotificationAnswers& answers);
    // The application's object in place of its placeholder, once had; asked for again now and
    // then, waited for no longer than any question.
    Element resolved(const Element& element);
    void takeInApplication(ProcessID pid, const Element& object);

    std::function<std::optional<std::u16string>()> clipboardText_;
    double focusLossGrace_ = 0;
    bool inputMonitoring_ = false;
    bool trusted_ = false;
    bool sessionActive_ = true;
    AccessibilityThread thread_;
    std::unique_ptr<LinuxCapturePlatform> platform_;  // made and let go on `thread_`
    // Whether the last question left unanswered is still being answered.
    std::function<bool()> stillAnswering_;
    struct RememberedAnswer {
        std::any answer;  // empty when the answer was that there is none
        std::uint64_t question = 0;  // the answer's question, counted
    };
    template <typename Result>
    void remember(const std::string& key, const Result& answer, std::uint64_t question);
    std::unordered_map<std::string, RememberedAnswer> lastAnswers_;
    std::uint64_t questionsAsked_ = 0;
    ApplicationPlaceholders placeholders_;
    // Callbacks that arrive after what they were for was given up are dropped: each owner's flag
    // is cleared then, on this thread.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::map<ObserverID, std::shared_ptr<bool>> observers_;
    std::map<EventTapID, std::shared_ptr<bool>> taps_;
    std::map<WorkspaceToken, std::shared_ptr<bool>> workspaceObservers_;
    std::shared_ptr<std::map<WorkspaceToken, WorkspaceToken>> platformTokens_ =
        std::make_shared<std::map<WorkspaceToken, WorkspaceToken>>();  // used on `thread_` only
    WorkspaceToken nextToken_ = 1;
};

}  // namespace brantle::linux_capture
