#include "Platform/Linux/ThreadedCapturePlatform.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <variant>

#include "Platform/Capture/CaptureRules.h"
#include "Platform/Capture/CaptureService.h"
#include "Platform/Linux/LinuxCapturePlatformImpl.h"
#include "Platform/Linux/ScanPace.h"

namespace brantle::linux_capture {
namespace {

// Connecting to the accessibility bus, the first time it is asked for, and making what follows
// an application brought to the front (its object, its observer), take longer than any other
// question, and are asked once for each: they are waited for longer. A wrong answer there would
// last until another application comes to the front.
constexpr std::chrono::milliseconds kSetUpTime{2000};
// Answers kept for when no answer comes: a few for each field and application followed. More
// than this only comes from elements long gone, and they are all let go then.
constexpr size_t kRememberedAnswers = 512;
// A question whose calls keep coming back is waited for up to this long (microseconds); it is
// given up once no call has come back for kStillness, looked at every kStillnessCheck.
constexpr gint64 kLongestWork = 1'000'000;
constexpr gint64 kStillness = 50'000;
constexpr std::chrono::milliseconds kStillnessCheck{5};

// Runs `action` on the capture service's thread, whose loop runs GLib's default main context.
void onServiceThread(std::function<void()> action) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(action)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

bool hasValue(const FieldValue& value) {
    return !std::holds_alternative<std::monostate>(value);
}
template <typename T>
bool hasValue(const std::optional<T>& value) {
    return value.has_value();
}

// Empty for an element without an identity (an object of no application): nothing is
// remembered of those, as it could be taken for another's.
std::string keyOf(std::string_view question, const Element& element) {
    if (element.identity().empty()) return {};
    std::string key(question);
    key += '\x1f';
    key += element.identity();
    return key;
}

}  // namespace

ThreadedCapturePlatform::ThreadedCapturePlatform(LinuxCapturePlatformOptions options)
    : clipboardText_(std::move(options.clipboardText)) {
    // The clipboard belongs to the toolkit of this thread.
    options.clipboardText = nullptr;
    if (options.accessibilityBusReplaced) {
        options.accessibilityBusReplaced = [replaced = std::move(options.accessibilityBusReplaced), alive = alive_] {
            onServiceThread([replaced, alive] {
                if (*alive) replaced();
            });
        };
    }
    thread_.run([this, &options] {
        setOwningContext(g_main_context_get_thread_default());
        platform_ = std::make_unique<LinuxCapturePlatform>(std::move(options));
        focusLossGrace_ = platform_->focusLossGrace();
        inputMonitoring_ = platform_->isInputMonitoringGranted();
        // An input event reaches the taps here after the platform's thread handed it on; the
        // platform learns once they are done with it, behind every question they asked.
        platform_->handInputOn([this, alive = alive_] {
            onServiceThread([this, alive] {
                if (*alive) tell([](LinuxCapturePlatform& platform) { platform.inputHandled(); });
            });
        });
    });
}

ThreadedCapturePlatform::~ThreadedCapturePlatform() {
    *alive_ = false;
    // The elements remembered go back to the platform's thread first, then the platform, and
    // the thread stops with it.
    lastAnswers_.clear();
    thread_.finish([this] {
        platform_.reset();
        setOwningContext(nullptr);
    });
}

template <typename Result>
std::optional<Result> ThreadedCapturePlatform::ask(std::function<Result(LinuxCapturePlatform&)> question,
                                                   std::chrono::milliseconds limit, LateAnswer<Result> late) {
    // A question that may not wait would only wait behind the one still being answered. Those
    // given longer are asked all the same, and are answered after it.
    if (stillAnswering_ && stillAnswering_()) {
        if (limit <= kAnswerTime) return std::nullopt;
    } else {
        stillAnswering_ = nullptr;
    }
    auto answer = std::make_shared<Answer<Result>>();
    thread_.post([this, answer, question = std::move(question), late = std::move(late), alive = alive_] {
        Result result = question(*platform_);
        if (!answer->give(result)) {
            if (late.undo) late.undo(*platform_, result);
            if (late.takeIn) {
                onServiceThread([takeIn = late.takeIn, result = std::move(result), alive]() mutable {
                    if (*alive) takeIn(result);
                });
            }
        }
        // Only now may the next question be asked.
        answer->finish();
    });
    const gint64 asked = g_get_monotonic_time();
    std::optional<Result> result = answer->waitFor(limit);
    // Calls that keep coming back are work (a focus search through a large document makes many
    // quick ones), not an application that stopped answering: that is waited for a while longer.
    const auto stillFor = [asked] { return g_get_monotonic_time() - std::max(lastCallEndedAt(), asked); };
    while (!result && g_get_monotonic_time() - asked < kLongestWork && stillFor() < kStillness) {
        result = answer->waitFor(kStillnessCheck);
    }
    if (!result) result = answer->giveUp();
    if (!result) stillAnswering_ = [answer] { return !answer->isFinished(); };
    return result;
}

template <typename Result>
void ThreadedCapturePlatform::remember(const std::string& key, const Result& answer, std::uint64_t question) {
    const auto found = lastAnswers_.find(key);
    // A late answer comes after the answers to the questions asked after it.
    if (found != lastAnswers_.end() && found->second.question > question) return;
    if (found == lastAnswers_.end() && lastAnswers_.size() >= kRememberedAnswers) lastAnswers_.clear();
    RememberedAnswer& remembered = lastAnswers_[key];
    remembered.question = question;
    remembered.answer.reset();
    if (hasValue(answer)) remembered.answer = answer;
}

template <typename Result>
Result ThreadedCapturePlatform::recall(const std::string& key, std::function<Result(LinuxCapturePlatform&)> question) {
    if (key.empty()) return ask<Result>(std::move(question)).value_or(Result{});
    const std::uint64_t asked = ++questionsAsked_;
    const LateAnswer<Result> late{nullptr, [this, key, asked](Result& answer) { remember(key, answer, asked); }};
    if (std::optional<Result> answered = ask<Result>(std::move(question), kAnswerTime, late)) {
        remember(key, *answered, asked);
        return std::move(*answered);
    }
    const auto last = lastAnswers_.find(key);
    if (last == lastAnswers_.end() || !last->second.answer.has_value()) return Result{};
    return std::any_cast<Result>(last->second.answer);
}

void ThreadedCapturePlatform::tell(std::function<void(LinuxCapturePlatform&)> command) {
    thread_.post([this, command = std::move(command)] { command(*platform_); });
}

// --- Permissions and applications ----------------------------------------------------------

bool ThreadedCapturePlatform::isAccessibilityTrusted() {
    const auto answered =
        ask<bool>([](LinuxCapturePlatform& platform) { return platform.isAccessibilityTrusted(); }, kSetUpTime);
    if (answered) trusted_ = *answered;
    return trusted_;
}

bool ThreadedCapturePlatform::isSessionActive() {
    const auto answered = ask<bool>([](LinuxCapturePlatform& platform) { return platform.isSessionActive(); });
    if (answered) sessionActive_ = *answered;
    return sessionActive_;
}

bool ThreadedCapturePlatform::isInputMonitoringGranted() {
    return inputMonitoring_;
}

std::optional<Application> ThreadedCapturePlatform::frontmostApplication() {
    return recall<std::optional<Application>>(
        "front", [](LinuxCapturePlatform& platform) { return platform.frontmostApplication(); });
}

std::optional<Application> ThreadedCapturePlatform::applicationForProcess(ProcessID pid) {
    return recall<std::optional<Application>>("application\x1f" + std::to_string(pid),
                                              [pid](LinuxCapturePlatform& platform) {
                                                  return platform.applicationForProcess(pid);
                                              });
}

ProcessID ThreadedCapturePlatform::ownProcessID() {
    return DesktopApplications::ownProcessID();
}

std::optional<std::string> ThreadedCapturePlatform::ownBundleID() {
    return recall<std::optional<std::string>>(
        "own", [](LinuxCapturePlatform& platform) { return platform.ownBundleID(); });
}

bool ThreadedCapturePlatform::fileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::optional<std::string> ThreadedCapturePlatform::statusWithoutContent(const Application& app) {
    return recall<std::optional<std::string>>(
        "status\x1f" + std::to_string(app.pid) + "\x1f" + app.bundleID.value_or(""),
        [app](LinuxCapturePlatform& platform) { return platform.statusWithoutContent(app); });
}

// --- Workspace -----------------------------------------------------------------------------

WorkspaceToken ThreadedCapturePlatform::observeWorkspace(WorkspaceEvent event, std::function<void()> callback) {
    const WorkspaceToken token = nextToken_++;
    auto live = std::make_shared<bool>(true);
    workspaceObservers_.emplace(token, live);
    auto handle = std::make_shared<std::function<void()>>(std::move(callback));
    std::function<void()> relay = [handle, live, alive = alive_] {
        onServiceThread([handle, live, alive] {
            if (*alive && *live) (*handle)();
        });
    };
    tell([token, event, relay = std::move(relay), tokens = platformTokens_](LinuxCapturePlatform& platform) {
        (*tokens)[token] = platform.observeWorkspace(event, relay);
    });
    return token;
}

void ThreadedCapturePlatform::removeWorkspaceObserver(WorkspaceToken token) {
    const auto found = workspaceObservers_.find(token);
    if (found == workspaceObservers_.end()) return;
    *found->second = false;
    workspaceObservers_.erase(found);
    tell([token, tokens = platformTokens_](LinuxCapturePlatform& platform) {
        const auto mapped = tokens->find(token);
        if (mapped == tokens->end()) return;
        platform.removeWorkspaceObserver(mapped->second);
        tokens->erase(mapped);
    });
}

// --- Elements ------------------------------------------------------------------------------

Element ThreadedCapturePlatform::applicationElement(ProcessID pid) {
    const LateAnswer<Element> late{nullptr, [this, pid](Element& object) { takeInApplication(pid, object); }};
    const std::optional<Element> element = ask<Element>(
        [pid](LinuxCapturePlatform& platform) { return platform.applicationElement(pid); }, kSetUpTime, late);
    if (element && !ApplicationPlaceholders::processOf(*element)) {
        placeholders_.forget(pid);
        return *element;
    }
    // Not answered in time, or not on the bus (yet).
    placeholders_.expect(pid, monotonicSeconds());
    return ApplicationPlaceholders::placeholderFor(pid);
}

Element ThreadedCapturePlatform::resolved(const Element& element) {
    const std::optional<ProcessID> pid = ApplicationPlaceholders::processOf(element);
    if (!pid) return element;
    if (placeholders_.dueForAsking(*pid, monotonicSeconds())) {
        const LateAnswer<Element> late{nullptr,
                                       [this, pid = *pid](Element& object) { takeInApplication(pid, object); }};
        if (std::optional<Element> object = ask<Element>(
                [pid = *pid](LinuxCapturePlatform& platform) { return platform.applicationElement(pid); },
                kAnswerTime, late)) {
            takeInApplication(*pid, *object);
        }
    }
    return placeholders_.objectOf(*pid).value_or(element);
}

void ThreadedCapturePlatform::takeInApplication(ProcessID pid, const Element& object) {
    std::vector<ApplicationPlaceholders::Registration> kept = placeholders_.found(pid, object);
    if (!placeholders_.objectOf(pid)) return;
    std::erase_if(kept, [this](const auto& registration) { return !observers_.contains(registration.first); });
    tell([object, kept = std::move(kept)](LinuxCapturePlatform& platform) {
        // Some toolkits build their tree only once somebody asks, as when it came to the front.
        (void)platform.role(object);
        for (const auto& [observer, notification] : kept) (void)platform.addNotification(observer, object, notification);
    });
}

void ThreadedCapturePlatform::setGlobalMessagingTimeout(double seconds) {
    tell([seconds](LinuxCapturePlatform& platform) { platform.setGlobalMessagingTimeout(seconds); });
}

std::optional<ProcessID> ThreadedCapturePlatform::processID(const Element& element) {
    return recall<std::optional<ProcessID>>(keyOf("pid", element), [element](LinuxCapturePlatform& platform) {
        return platform.processID(element);
    });
}

std::optional<Role> ThreadedCapturePlatform::role(const Element& asked) {
    const Element element = resolved(asked);
    return recall<std::optional<Role>>(keyOf("role", element),
                                       [element](LinuxCapturePlatform& platform) { return platform.role(element); });
}

std::optional<Subrole> ThreadedCapturePlatform::subrole(const Element& element) {
    return recall<std::optional<Subrole>>(keyOf("subrole", element), [element](LinuxCapturePlatform& platform) {
        return platform.subrole(element);
    });
}

std::optional<bool> ThreadedCapturePlatform::isEnabled(const Element& element) {
    return recall<std::optional<bool>>(keyOf("enabled", element), [element](LinuxCapturePlatform& platform) {
        return platform.isEnabled(element);
    });
}

std::optional<bool> ThreadedCapturePlatform::isEditable(const Element& element) {
    return recall<std::optional<bool>>(keyOf("editable", element), [element](LinuxCapturePlatform& platform) {
        return platform.isEditable(element);
    });
}

std::optional<Element> ThreadedCapturePlatform::focusedElement(const Element& asked) {
    const Element application = resolved(asked);
    return recall<std::optional<Element>>(keyOf("focused", application), [application](LinuxCapturePlatform& platform) {
        return platform.focusedElement(application);
    });
}

std::optional<Element> ThreadedCapturePlatform::parent(const Element& element) {
    return recall<std::optional<Element>>(keyOf("parent", element), [element](LinuxCapturePlatform& platform) {
        return platform.parent(element);
    });
}

std::optional<std::vector<Element>> ThreadedCapturePlatform::children(const Element& element) {
    return recall<std::optional<std::vector<Element>>>(
        keyOf("children", element), [element](LinuxCapturePlatform& platform) { return platform.children(element); });
}

std::optional<std::string> ThreadedCapturePlatform::title(const Element& element) {
    return recall<std::optional<std::string>>(keyOf("title", element), [element](LinuxCapturePlatform& platform) {
        return platform.title(element);
    });
}

std::optional<Point> ThreadedCapturePlatform::position(const Element& element) {
    return recall<std::optional<Point>>(keyOf("position", element), [element](LinuxCapturePlatform& platform) {
        return platform.position(element);
    });
}

std::optional<Size> ThreadedCapturePlatform::size(const Element& element) {
    return recall<std::optional<Size>>(keyOf("size", element),
                                       [element](LinuxCapturePlatform& platform) { return platform.size(element); });
}

// --- Text ----------------------------------------------------------------------------------

FieldValue ThreadedCapturePlatform::value(const Element& element) {
    return recall<FieldValue>(keyOf("value", element),
                              [element](LinuxCapturePlatform& platform) { return platform.value(element); });
}

std::optional<std::int64_t> ThreadedCapturePlatform::numberOfCharacters(const Element& element) {
    return recall<std::optional<std::int64_t>>(keyOf("count", element), [element](LinuxCapturePlatform& platform) {
        return platform.numberOfCharacters(element);
    });
}

std::optional<std::u16string> ThreadedCapturePlatform::stringForRange(const Element& element, UTF16Range range) {
    std::string key = keyOf("range", element);
    if (!key.empty()) key += "\x1f" + std::to_string(range.location) + "\x1f" + std::to_string(range.length);
    return recall<std::optional<std::u16string>>(
        key, [element, range](LinuxCapturePlatform& platform) { return platform.stringForRange(element, range); });
}

std::optional<UTF16Range> ThreadedCapturePlatform::markedRange(const Element& element) {
    return recall<std::optional<UTF16Range>>(keyOf("marked", element), [element](LinuxCapturePlatform& platform) {
        return platform.markedRange(element);
    });
}

// --- Observers -----------------------------------------------------------------------------

std::optional<ObserverID> ThreadedCapturePlatform::createObserver(ProcessID pid, NotificationHandler handler) {
    auto live = std::make_shared<bool>(true);
    auto handle = std::make_shared<NotificationHandler>(std::move(handler));
    NotificationHandler relay = [this, pid, handle, live, alive = alive_](const Element& element,
                                                                         Notification notification) {
        NotificationAnswers answers = answersFor(pid, element, notification);
        onServiceThread([this, handle, live, alive, element, notification, answers = std::move(answers)] {
            if (!*alive || !*live) return;
            takeIn(answers);
            (*handle)(element, notification);
        });
    };
    const auto created = ask<std::optional<ObserverID>>(
        [pid, relay = std::move(relay)](LinuxCapturePlatform& platform) { return platform.createObserver(pid, relay); },
        kSetUpTime,
        // Made after the question was given up: nobody knows of it.
        {[](LinuxCapturePlatform& platform, std::optional<ObserverID>& observer) {
             if (observer) platform.releaseObserver(*observer);
         },
         nullptr});
    if (!created || !*created) return std::nullopt;
    observers_.emplace(**created, live);
    return *created;
}

ThreadedCapturePlatform::NotificationAnswers ThreadedCapturePlatform::answersFor(ProcessID pid, const Element& element,
                                                                            Notification notification) {
    NotificationAnswers answers;
    LinuxCapturePlatform& platform = *platform_;
    if (notification == Notification::menuItemSelected) {
        answers.titles.emplace_back(element, platform.title(element));
        return answers;
    }
    if (notification != Notification::menuOpened && notification != Notification::focusedUIElementChanged) {
        return answers;
    }
    // Where the focus went, and what it is: a click or key that follows at once acts on it.
    const Element application = platform.applicationElement(pid);
    const std::optional<Element> focused = platform.focusedElement(application);
    answers.focused.emplace_back(application, focused);
    if (focused && !(*focused == element)) answers.roles.emplace_back(*focused, platform.role(*focused));
    answers.roles.emplace_back(element, platform.role(element));
    if (notification != Notification::menuOpened || answers.roles.back().second != Role::menu) return answers;
    // What the service reads of a menu as it opens: its items' titles, and where those that paste are.
    const std::optional<std::vector<Element>> children = platform.children(element);
    answers.children.emplace_back(element, children);
    if (!children) return answers;
    for (size_t index = 0; index < std::min(children->size(), CaptureService::kMenuChildrenExamined); ++index) {
        const Element& item = (*children)[index];
        const std::optional<std::string> title = platform.title(item);
        answers.titles.emplace_back(item, title);
        if (!title || !hasPasteTitle(*title)) continue;
        answers.positions.emplace_back(item, platform.position(item));
        answers.sizes.emplace_back(item, platform.size(item));
    }
    return answers;
}

void ThreadedCapturePlatform::takeIn(const NotificationAnswers& answers) {
    const std::uint64_t question = ++questionsAsked_;
    const auto rememberAll = [&](std::string_view name, const auto& pairs) {
        for (const auto& [element, answer] : pairs) {
            if (const std::string key = keyOf(name, element); !key.empty()) remember(key, answer, question);
        }
    };
    rememberAll("focused", answers.focused);
    rememberAll("role", answers.roles);
    rememberAll("children", answers.children);
    rememberAll("title", answers.titles);
    rememberAll("position", answers.positions);
    rememberAll("size", answers.sizes);
}

bool ThreadedCapturePlatform::addNotification(ObserverID observer, const Element& asked,
                                              Notification notification) {
    const Element element = resolved(asked);
    if (const std::optional<ProcessID> pid = ApplicationPlaceholders::processOf(element)) {
        // Asked for on the application's object once that is had.
        placeholders_.keep(*pid, {observer, notification});
        return true;
    }
    const auto added = ask<bool>(
        [observer, element, notification](LinuxCapturePlatform& platform) {
            return platform.addNotification(observer, element, notification);
        },
        kSetUpTime);
    if (added) return *added;
    // Added once the platform's thread comes to it, unless it cannot be; the caller only
    // learns the latter when it asks again.
    return false;
}

void ThreadedCapturePlatform::removeNotification(ObserverID observer, const Element& asked,
                                                 Notification notification) {
    const Element element = resolved(asked);
    if (const std::optional<ProcessID> pid = ApplicationPlaceholders::processOf(element)) {
        placeholders_.drop(*pid, {observer, notification});
        return;
    }
    tell([observer, element, notification](LinuxCapturePlatform& platform) {
        platform.removeNotification(observer, element, notification);
    });
}

void ThreadedCapturePlatform::releaseObserver(ObserverID observer) {
    placeholders_.dropObserver(observer);
    if (const auto found = observers_.find(observer); found != observers_.end()) {
        *found->second = false;
        observers_.erase(found);
    }
    tell([observer](LinuxCapturePlatform& platform) { platform.releaseObserver(observer); });
}

// --- Input and clipboard -------------------------------------------------------------------

std::optional<EventTapID> ThreadedCapturePlatform::createEventTap(InputEventHandler handler) {
    auto live = std::make_shared<bool>(true);
    auto handle = std::make_shared<InputEventHandler>(std::move(handler));
    InputEventHandler relay = [handle, live, alive = alive_](const InputEvent& event) {
        onServiceThread([handle, live, alive, event] {
            if (*alive && *live) (*handle)(event);
        });
    };
    const auto created = ask<std::optional<EventTapID>>(
        [relay = std::move(relay)](LinuxCapturePlatform& platform) { return platform.createEventTap(relay); },
        kSetUpTime,
        {[](LinuxCapturePlatform& platform, std::optional<EventTapID>& tap) {
             if (tap) platform.releaseEventTap(*tap);
         },
         nullptr});
    if (!created || !*created) return std::nullopt;
    taps_.emplace(**created, live);
    return *created;
}

void ThreadedCapturePlatform::setEventTapEnabled(EventTapID tap, bool enabled) {
    tell([tap, enabled](LinuxCapturePlatform& platform) { platform.setEventTapEnabled(tap, enabled); });
}

void ThreadedCapturePlatform::releaseEventTap(EventTapID tap) {
    if (const auto found = taps_.find(tap); found != taps_.end()) {
        *found->second = false;
        taps_.erase(found);
    }
    tell([tap](LinuxCapturePlatform& platform) { platform.releaseEventTap(tap); });
}

std::optional<std::u16string> ThreadedCapturePlatform::clipboardText() {
    if (!clipboardText_) return std::nullopt;
    return clipboardText_();
}

std::optional<std::u16string> ThreadedCapturePlatform::primarySelectionText() {
    // The selection is asked of the application holding it, which may be the one not answering;
    // an old selection is no answer.
    const auto text = ask<std::optional<std::u16string>>(
        [](LinuxCapturePlatform& platform) { return platform.primarySelectionText(); });
    return text.value_or(std::nullopt);
}

}  // namespace brantle::linux_capture
