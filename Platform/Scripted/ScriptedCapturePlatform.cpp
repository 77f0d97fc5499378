/*
 * Plays a desktop from memory: control calls change maps of applications, elements and focus, and
 * the capture side answers queries from those same maps. Elements travel as handles that hold only
 * a prefixed identity string, so each query looks the element up again and a handle to a destroyed
 * one finds nothing. Observers, event taps and workspace callbacks live in registry_, which the
 * control calls notify. State is written before its notification goes out, so a handler that
 * queries back sees the new values; destroying an element is the exception.
 */
#include "Platform/Scripted/ScriptedCapturePlatform.h"

#include <algorithm>
#include <stdexcept>

namespace brantle {
namespace {

constexpr std::string_view kElementPrefix = "element:";
constexpr std::string_view kApplicationPrefix = "application:";

// Gives the id behind an element handle, so "element:field" yields "field"; an application handle
// yields nothing. The view points into the handle's identity, so callers copy it before using it
// as a key.
std::optional<std::string_view> elementID(const Element& element) {
    std::string_view identity = element.identity();
    if (!identity.starts_with(kElementPrefix)) return std::nullopt;
    identity.remove_prefix(kElementPrefix.size());
    return identity;
}

// Reads the pid back out of an application handle: "application:42" gives 42. std::stol throws if
// no number follows the prefix, which cannot happen for handles made by applicationHandle().
std::optional<ProcessID> applicationPID(const Element& element) {
    std::string_view identity = element.identity();
    if (!identity.starts_with(kApplicationPrefix)) return std::nullopt;
    identity.remove_prefix(kApplicationPrefix.size());
    return static_cast<ProcessID>(std::stol(std::string(identity)));
}

// Shortens an identity for registrations(): "element:field" becomes "field" and "application:42"
// becomes "app:42". An identity with neither prefix is returned unchanged.
std::string registrationName(const std::string& identity) {
    std::string_view name = identity;
    if (name.starts_with(kElementPrefix))
        name.remove_prefix(kElementPrefix.size());
    else if (name.starts_with(kApplicationPrefix))
        return "app:" + identity.substr(kApplicationPrefix.size());
    return std::string(name);
}

}  // namespace

ScriptedCapturePlatform::ScriptedCapturePlatform() = default;

// Makes a handle without checking that the element exists; the lookup happens when the handle is
// used.
Element ScriptedCapturePlatform::handle(const std::string& id) {
    return Element(std::string(kElementPrefix) + id);
}

Element ScriptedCapturePlatform::applicationHandle(ProcessID pid) {
    return Element(std::string(kApplicationPrefix) + std::to_string(pid));
}

// --- Control side ---------------------------------------------------------------------------

void ScriptedCapturePlatform::setOwnProcess(ProcessID pid, std::optional<std::string> bundleID) {
    ownPID_ = pid;
    ownBundleID_ = std::move(bundleID);
}

void ScriptedCapturePlatform::addApplication(Application app) {
    // The pid is copied out first because the application is moved into the map. A second
    // application with the same pid replaces the first.
    const ProcessID pid = app.pid;
    applications_.insert_or_assign(pid, std::move(app));
}

// Only the application's entry and its frontmost status go. Its elements stay in elements_ and
// still answer queries through their handles.
void ScriptedCapturePlatform::removeApplication(ProcessID pid) {
    applications_.erase(pid);
    if (frontmost_ == pid) frontmost_.reset();
}

// Replaces the whole element if the id is taken and notifies nobody. Use setText() or focus() for
// a change that observers should hear about.
void ScriptedCapturePlatform::setElement(const std::string& id, ScriptedElement element) {
    elements_.insert_or_assign(id, std::move(element));
}

bool ScriptedCapturePlatform::hasElement(const std::string& id) const {
    return elements_.contains(id);
}

const ScriptedElement& ScriptedCapturePlatform::element(const std::string& id) const {
    return elements_.at(id);
}

// Lookup for the control side, where an unknown id is a mistake in the script and throws. The
// capture side uses find() instead, which returns null, since a handle may well outlive its
// element.
ScriptedElement& ScriptedCapturePlatform::existing(const std::string& id) {
    const auto found = elements_.find(id);
    if (found == elements_.end()) throw std::invalid_argument("no scripted element " + id);
    return found->second;
}

void ScriptedCapturePlatform::addFile(std::string path) {
    files_.insert(std::move(path));
}

void ScriptedCapturePlatform::setFrontmost(std::optional<ProcessID> pid) {
    frontmost_ = pid;
    // Setting no frontmost application is silent, as there is nothing that could have been
    // activated.
    if (pid) registry_.announce(WorkspaceEvent::applicationActivated);
}

// Focus is kept per process, so focusing an element in a background application does not bring it
// to the front. With announce false the change is silent.
void ScriptedCapturePlatform::focus(const std::string& id, bool announce) {
    const ProcessID pid = existing(id).pid;
    focused_[pid] = id;
    if (announce) notify(pid, handle(id), Notification::focusedUIElementChanged);
}

void ScriptedCapturePlatform::clearFocus() {
    if (!frontmost_) return;
    focused_.erase(*frontmost_);
    // No element has the focus any more, so the notification carries the application's own handle.
    // A handler asking that application for its focused element now gets nothing.
    notify(*frontmost_, applicationHandle(*frontmost_), Notification::focusedUIElementChanged);
}

void ScriptedCapturePlatform::setText(const std::string& id, std::u16string text,
                                      std::optional<UTF16Range> marked) {
    ScriptedElement& target = existing(id);
    target.text = std::move(text);
    // The marked range is replaced along with the text, so passing none ends an earlier
    // composition. Both are stored before the notification because handlers may read the field at
    // once.
    target.marked = marked;
    notify(target.pid, handle(id), Notification::valueChanged);
}

void ScriptedCapturePlatform::setMarkers(const std::string& id,
                                         std::optional<ScriptedMarkers> markers) {
    existing(id).markers = std::move(markers);
}

// Only the members present in the change are written; the rest keep their values. No notification
// is sent, so a reader sees the difference at its next query.
void ScriptedCapturePlatform::change(const std::string& id, const ElementChange& change) {
    ScriptedElement& target = existing(id);
    if (change.role) target.role = *change.role;
    if (change.subrole) target.subrole = *change.subrole;
    if (change.enabled) target.enabled = *change.enabled;
    if (change.editable) target.editable = *change.editable;
    if (change.title) target.title = *change.title;
    if (change.readable) target.readable = *change.readable;
    if (change.frame) target.frame = *change.frame;
}

void ScriptedCapturePlatform::destroy(const std::string& id) {
    // The pid is copied because it is still needed after the element has been erased.
    const ProcessID pid = existing(id).pid;
    // Notify first, while observers can still tell what went away, then forget the element.
    notify(pid, handle(id), Notification::uiElementDestroyed);
    elements_.erase(id);
    // The focus is looked up after the notification, as a handler may have moved it meanwhile. It
    // is dropped only if it still names this element, so a focus now on another field survives.
    if (const auto focused = focused_.find(pid);
        focused != focused_.end() && focused->second == id) {
        focused_.erase(focused);
    }
}

void ScriptedCapturePlatform::postMenuNotification(Notification notification,
                                                   const std::string& id) {
    notify(existing(id).pid, handle(id), notification);
}

void ScriptedCapturePlatform::setClipboardText(std::optional<std::u16string> text) {
    clipboard_ = std::move(text);
}

void ScriptedCapturePlatform::setClipboardAccess(ClipboardAccess access) {
    clipboardAccess_ = access;
}

void ScriptedCapturePlatform::pressKey(KeyDown key) {
    deliver(key);
}

void ScriptedCapturePlatform::setPrimarySelectionText(std::optional<std::u16string> text) {
    primarySelection_ = std::move(text);
}

void ScriptedCapturePlatform::middleClick(Point location) {
    deliver(MiddleMouseDown{location});
}

void ScriptedCapturePlatform::click(Point location) {
    deliver(LeftMouseDown{location});
}

void ScriptedCapturePlatform::disableEventTaps(TapDisabledReason reason) {
    registry_.disableEventTaps(reason);
}

void ScriptedCapturePlatform::setSecureInput(bool on) {
    secureInput_ = on;
}

// Only a real change is announced: setting true twice in a row yields at most one
// sessionBecameActive.
void ScriptedCapturePlatform::setSessionActive(bool active) {
    if (active == sessionActive_) return;
    sessionActive_ = active;
    registry_.announce(active ? WorkspaceEvent::sessionBecameActive
                              : WorkspaceEvent::sessionResignedActive);
}

void ScriptedCapturePlatform::setAccessibilityTrusted(bool trusted) {
    accessibilityTrusted_ = trusted;
}

// Withdrawing the permission leaves existing taps registered, but deliver() stops feeding them;
// granting it again resumes delivery. createEventTap() checks the same flag when a tap is made.
void ScriptedCapturePlatform::setInputMonitoringGranted(bool granted) {
    inputMonitoring_ = granted;
}

void ScriptedCapturePlatform::setObserverCreationFails(bool fails) {
    observerCreationFails_ = fails;
}

void ScriptedCapturePlatform::notify(ProcessID pid, const Element& element,
                                     Notification notification) {
    // Passes the application's identity beside the element's, because addNotification() accepts
    // registrations under either kind. The lambda holds the element by reference, so it is valid
    // only during this call.
    registry_.notify(pid, element.identity(), applicationHandle(pid).identity(), notification,
                     [&] { return element; });
}

void ScriptedCapturePlatform::deliver(const InputEvent& event) {
    // A tap without the input-monitoring permission sees nothing.
    if (inputMonitoring_) registry_.deliver(event);
}

// --- Inspection -----------------------------------------------------------------------------

std::vector<std::string> ScriptedCapturePlatform::registrations(ProcessID pid) const {
    std::vector<std::string> names;
    for (const auto& [identity, notification] : registry_.registrations(pid)) {
        names.push_back(registrationName(identity) + " " +
                        std::string(notificationName(notification)));
    }
    return names;
}

std::optional<double> ScriptedCapturePlatform::messagingTimeout(
    const std::string& elementID) const {
    // Timeouts are stored under the full identity, so the plain id is turned into a handle first.
    // A timeout set on an application handle is therefore not found here.
    const auto found = timeouts_.find(handle(elementID).identity());
    if (found == timeouts_.end()) return std::nullopt;
    return found->second;
}

// The count belongs to the id and is not reset when the element is destroyed or replaced.
size_t ScriptedCapturePlatform::textReads(const std::string& id) const {
    const auto found = textReads_.find(id);
    return found == textReads_.end() ? 0 : found->second;
}

// --- The capture platform -------------------------------------------------------------------

const ScriptedElement* ScriptedCapturePlatform::find(const Element& element) const {
    // Null means an application handle or an element that is not there now. Since the lookup goes
    // by id, an old handle works again once an element with the same id is set.
    const auto id = elementID(element);
    if (!id) return nullptr;
    const auto found = elements_.find(std::string(*id));
    return found == elements_.end() ? nullptr : &found->second;
}

// Yields nothing when the frontmost pid was never added as an application, even though the pid
// itself is set.
std::optional<Application> ScriptedCapturePlatform::frontmostApplication() {
    if (!frontmost_) return std::nullopt;
    return applicationForProcess(*frontmost_);
}

std::optional<Application> ScriptedCapturePlatform::applicationForProcess(ProcessID pid) {
    const auto found = applications_.find(pid);
    if (found == applications_.end()) return std::nullopt;
    return found->second;
}

WorkspaceToken ScriptedCapturePlatform::observeWorkspace(WorkspaceEvent event,
                                                         std::function<void()> callback) {
    // Workspace tokens, observers and event taps draw from one counter, so no id is shared between
    // the three kinds.
    const WorkspaceToken token = nextID_++;
    registry_.observeWorkspace(token, event, std::move(callback));
    return token;
}

void ScriptedCapturePlatform::removeWorkspaceObserver(WorkspaceToken token) {
    registry_.removeWorkspaceObserver(token);
}

void ScriptedCapturePlatform::setMessagingTimeout(const Element& element, double seconds) {
    timeouts_[element.identity()] = seconds;
}

std::optional<ProcessID> ScriptedCapturePlatform::processID(const Element& element) {
    // An application handle carries its own pid, so it is answered even if no such application was
    // added. Element handles need a living element.
    if (const auto pid = applicationPID(element)) return pid;
    if (const ScriptedElement* found = find(element)) return found->pid;
    return std::nullopt;
}

std::optional<Role> ScriptedCapturePlatform::role(const Element& element) {
    if (applicationPID(element)) return Role::application;
    if (const ScriptedElement* found = find(element)) return found->role;
    return std::nullopt;
}

std::optional<Subrole> ScriptedCapturePlatform::subrole(const Element& element) {
    const ScriptedElement* found = find(element);
    return found ? found->subrole : std::nullopt;
}

std::optional<bool> ScriptedCapturePlatform::isEnabled(const Element& element) {
    const ScriptedElement* found = find(element);
    return found ? found->enabled : std::nullopt;
}

std::optional<bool> ScriptedCapturePlatform::isEditable(const Element& element) {
    const ScriptedElement* found = find(element);
    return found ? found->editable : std::nullopt;
}

// Takes an application handle; an element handle yields nothing. The element is checked as well as
// the focus entry: if setElement() moves a focused id to another process and it is then destroyed,
// the first process still has an entry naming it.
std::optional<Element> ScriptedCapturePlatform::focusedElement(const Element& application) {
    const auto pid = applicationPID(application);
    if (!pid) return std::nullopt;
    const auto focused = focused_.find(*pid);
    if (focused == focused_.end() || !elements_.contains(focused->second)) return std::nullopt;
    return handle(focused->second);
}

std::optional<Element> ScriptedCapturePlatform::parent(const Element& element) {
    const ScriptedElement* found = find(element);
    if (!found) return std::nullopt;
    // Above the outermost element is its application, as on the desktop.
    if (!found->parent) return applicationHandle(found->pid);
    // A parent that is named but absent gives no answer, which differs from having no parent at
    // all, where the application is returned.
    if (!elements_.contains(*found->parent)) return std::nullopt;
    return handle(*found->parent);
}

// Ids listed as children but not present are skipped, and the rest keep their order. An element
// without children gives an empty list; only an unknown element gives no value.
std::optional<std::vector<Element>> ScriptedCapturePlatform::children(const Element& element) {
    const ScriptedElement* found = find(element);
    if (!found) return std::nullopt;
    std::vector<Element> result;
    for (const std::string& child : found->children) {
        if (elements_.contains(child)) result.push_back(handle(child));
    }
    return result;
}

std::optional<std::string> ScriptedCapturePlatform::title(const Element& element) {
    const ScriptedElement* found = find(element);
    return found ? found->title : std::nullopt;
}

std::optional<Point> ScriptedCapturePlatform::position(const Element& element) {
    const ScriptedElement* found = find(element);
    if (!found || !found->frame) return std::nullopt;
    return found->frame->origin;
}

std::optional<Size> ScriptedCapturePlatform::size(const Element& element) {
    const ScriptedElement* found = find(element);
    if (!found || !found->frame) return std::nullopt;
    return found->frame->size;
}

void ScriptedCapturePlatform::enableManualAccessibility(const Element& application) {
    // Recorded as a set, so asking repeatedly leaves one entry per process; element handles are
    // ignored.
    if (const auto pid = applicationPID(application)) manualAccessibility_.insert(*pid);
}

// The common gate for the text queries: null if the element is gone, marked unreadable or has no
// text. Empty text is still text and gives a pointer to an empty string. The pointer leads into
// elements_, so it must not be kept across a change to the element.
const std::u16string* ScriptedCapturePlatform::readableText(const Element& element) const {
    const ScriptedElement* found = find(element);
    if (!found || !found->readable || !found->text) return nullptr;
    return &*found->text;
}

FieldValue ScriptedCapturePlatform::value(const Element& element) {
    // Counted before the text is looked up, so attempts on unreadable or vanished elements show in
    // textReads() too.
    if (const auto id = elementID(element)) ++textReads_[std::string(*id)];
    const std::u16string* text = readableText(element);
    if (!text) return std::monostate{};
    switch (find(element)->textAccess) {
        case TextAccess::value:
            return *text;
        case TextAccess::attributedValue:
            // The length is given at once and the text through a function. That function owns a
            // copy, so it still returns the text of this moment after the field has been changed
            // or destroyed.
            return AttributedText{static_cast<std::int64_t>(text->size()),
                                  [copy = *text] { return copy; }};
        // Such a field hides its text here, yet numberOfCharacters() and stringForRange() still
        // serve it, so a reader has to fall back on those.
        case TextAccess::rangeOnly:
            return std::monostate{};
    }
    return std::monostate{};
}

std::optional<std::int64_t> ScriptedCapturePlatform::numberOfCharacters(const Element& element) {
    const std::u16string* text = readableText(element);
    if (!text) return std::nullopt;
    // Counts UTF-16 units, not visible characters: a character outside the basic plane, such as
    // most emoji, adds 2.
    return static_cast<std::int64_t>(text->size());
}

std::optional<std::u16string> ScriptedCapturePlatform::stringForRange(const Element& element,
                                                                      UTF16Range range) {
    // Recorded before any check, so refused requests are kept in the list as well.
    rangeRequests_.push_back(range);
    const std::u16string* text = readableText(element);
    // Negative values are refused before the casts below, which would turn them into huge unsigned
    // numbers.
    if (!text || range.location < 0 || range.length < 0) return std::nullopt;
    const auto location = static_cast<size_t>(range.location);
    const auto length = static_cast<size_t>(range.length);
    // A range must fit entirely and is never shortened. For "hello", location 3 with length 2
    // gives "lo", location 3 with length 3 ends at 6 and is refused, and location 5 with length 0
    // gives an empty string.
    if (location + length > text->size()) return std::nullopt;
    return text->substr(location, length);
}

std::optional<UTF16Range> ScriptedCapturePlatform::markedRange(const Element& element) {
    const ScriptedElement* found = find(element);
    return found ? found->marked : std::nullopt;
}

std::optional<TextMarkers> ScriptedCapturePlatform::markedTextMarkers(const Element& element) {
    const ScriptedElement* found = find(element);
    if (!found || !found->markers) return std::nullopt;
    // The caller gets its own copy of the markers, so a later setMarkers() does not alter what was
    // handed out.
    return TextMarkers{found->markers->isMarkerRange,
                       std::make_shared<const ScriptedMarkers>(*found->markers)};
}

std::optional<std::int64_t> ScriptedCapturePlatform::textMarkerIndex(const Element& element,
                                                                     const TextMarkers& markers,
                                                                     MarkerEnd end) {
    if (!find(element) || !markers.native) return std::nullopt;
    // The cast cannot check the type behind native, so the markers must come from
    // markedTextMarkers().
    const auto& scripted = *std::static_pointer_cast<const ScriptedMarkers>(markers.native);
    return end == MarkerEnd::start ? scripted.startIndex : scripted.endIndex;
}

std::optional<std::u16string> ScriptedCapturePlatform::stringForTextMarkers(
    const Element& element, const TextMarkers& markers) {
    // Text is given only for a marker range; for other markers textMarkerIndex() still answers, so
    // the text can be fetched by index instead.
    if (!find(element) || !markers.native || !markers.isMarkerRange) return std::nullopt;
    return std::static_pointer_cast<const ScriptedMarkers>(markers.native)->text;
}

std::optional<ObserverID> ScriptedCapturePlatform::createObserver(ProcessID pid,
                                                                  NotificationHandler handler) {
    // The application must have been added before it can be observed.
    if (observerCreationFails_ || !applications_.contains(pid)) return std::nullopt;
    const ObserverID id = nextID_++;
    registry_.createObserver(id, pid, std::move(handler));
    return id;
}

bool ScriptedCapturePlatform::addNotification(ObserverID observerID, const Element& element,
                                              Notification notification) {
    if (!registry_.hasObserver(observerID)) return false;
    // An application handle is accepted as it is, but an element must exist at this moment.
    // Otherwise the caller gets false, as it does for an unknown observer.
    if (!applicationPID(element) && !find(element)) return false;
    return registry_.addNotification(observerID, element.identity(), notification);
}

void ScriptedCapturePlatform::removeNotification(ObserverID observerID, const Element& element,
                                                 Notification notification) {
    // The element is not looked up, so a registration on one that has since been destroyed can
    // still be removed.
    registry_.removeNotification(observerID, element.identity(), notification);
}

void ScriptedCapturePlatform::releaseObserver(ObserverID observer) {
    registry_.releaseObserver(observer);
}

std::optional<EventTapID> ScriptedCapturePlatform::createEventTap(InputEventHandler handler) {
    // Attempts are counted before the permission check, so refused ones are included.
    ++tapAttempts_;
    if (!inputMonitoring_ || eventTapCreationFails_) return std::nullopt;
    const EventTapID id = nextID_++;
    registry_.createEventTap(id, std::move(handler));
    return id;
}

void ScriptedCapturePlatform::setEventTapEnabled(EventTapID tap, bool enabled) {
    registry_.setEventTapEnabled(tap, enabled);
}

void ScriptedCapturePlatform::releaseEventTap(EventTapID tap) {
    registry_.releaseEventTap(tap);
}

}  // namespace brantle
