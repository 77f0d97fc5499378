#include "Platform/Linux/LinuxCapturePlatformImpl.h"

#include "Platform/Linux/ApplicationPlaceholders.h"

namespace brantle::linux_capture {

// The capture service's questions about one element of the accessibility tree; its text is
// FieldReader's, its focus EventIntake's.

Element LinuxCapturePlatform::applicationElement(ProcessID pid) {
    if (AccessibleRef app = applications_.applicationObject(pid)) return makeElement(app.get());
    // Not on the accessibility bus: an element every request fails on.
    return ApplicationPlaceholders::placeholderFor(pid);
}

std::optional<ProcessID> LinuxCapturePlatform::processID(const Element& element) {
    return applications_.pidOf(accessibleOf(element));
}

std::optional<Role> LinuxCapturePlatform::role(const Element& element) {
    AtspiAccessible* accessible = accessibleOf(element);
    const std::optional<AtspiRole> raw = memory_.roleOf(accessible);
    if (!raw) return std::nullopt;
    bool multiLine = false;
    if (*raw == ATSPI_ROLE_TEXT) {
        const auto states = statesOf(accessible);
        multiLine = states && hasState(*states, ATSPI_STATE_MULTI_LINE);
    }
    // A rich-text editor's editable section or document is one field.
    if (isTextContainerRole(*raw) && roleFor(*raw, false) != Role::textArea) {
        const auto states = statesOf(accessible);
        if (states && hasState(*states, ATSPI_STATE_EDITABLE)) return Role::textArea;
    }
    return roleFor(*raw, multiLine);
}

std::optional<Subrole> LinuxCapturePlatform::subrole(const Element& element) {
    AtspiAccessible* accessible = accessibleOf(element);
    if (memory_.isPasswordField(accessible)) return Subrole::secureTextField;
    const std::optional<AtspiRole> raw = memory_.roleOf(accessible);
    if (!raw) return std::nullopt;
    return subroleFor(*raw);
}

std::optional<bool> LinuxCapturePlatform::isEnabled(const Element& element) {
    const auto states = statesOf(accessibleOf(element));
    if (!states || hasState(*states, ATSPI_STATE_DEFUNCT)) return std::nullopt;
    // GTK 4 sets only `sensitive` on a field that can be used.
    return hasState(*states, ATSPI_STATE_ENABLED) || hasState(*states, ATSPI_STATE_SENSITIVE);
}

std::optional<bool> LinuxCapturePlatform::isEditable(const Element& element) {
    const auto states = statesOf(accessibleOf(element));
    if (!states || hasState(*states, ATSPI_STATE_DEFUNCT)) return std::nullopt;
    return hasState(*states, ATSPI_STATE_EDITABLE);
}

std::optional<Element> LinuxCapturePlatform::focusedElement(const Element& application) {
    // Focus on a paragraph of a rich-text editor stands for the whole editor.
    std::optional<Element> focused = intake_.focusedObject(application);
    if (!focused) return focused;
    if (AccessibleRef root = editableRootOf(accessibleOf(*focused))) return makeElement(root.get());
    return focused;
}

std::optional<Element> LinuxCapturePlatform::parent(const Element& element) {
    AccessibleRef found = parentOf(accessibleOf(element));
    if (!found || identityOf(found.get()).empty()) return std::nullopt;
    return makeElement(found.get());
}

std::optional<std::vector<Element>> LinuxCapturePlatform::children(const Element& element) {
    const auto found = childrenOf(accessibleOf(element));
    if (!found) return std::nullopt;
    std::vector<Element> elements;
    elements.reserve(found->size());
    for (const AccessibleRef& child : *found) elements.push_back(makeElement(child.get()));
    return elements;
}

std::optional<std::string> LinuxCapturePlatform::title(const Element& element) {
    return name(accessibleOf(element));
}

std::optional<Point> LinuxCapturePlatform::position(const Element& element) {
    AtspiAccessible* accessible = accessibleOf(element);
    if (!accessible) return std::nullopt;
    AtspiComponent* component = atspi_accessible_get_component_iface(accessible);
    if (!component) return std::nullopt;
    GError* error = nullptr;
    AtspiPoint* point = atspi_component_get_position(component, ATSPI_COORD_TYPE_SCREEN, &error);
    g_object_unref(component);
    std::optional<Point> result;
    if (!error && point) result = Point{static_cast<double>(point->x), static_cast<double>(point->y)};
    g_clear_error(&error);
    g_free(point);
    return result;
}

std::optional<Size> LinuxCapturePlatform::size(const Element& element) {
    AtspiAccessible* accessible = accessibleOf(element);
    if (!accessible) return std::nullopt;
    AtspiComponent* component = atspi_accessible_get_component_iface(accessible);
    if (!component) return std::nullopt;
    GError* error = nullptr;
    AtspiPoint* extent = atspi_component_get_size(component, &error);
    g_object_unref(component);
    std::optional<Size> result;
    if (!error && extent)
        result = Size{static_cast<double>(extent->x), static_cast<double>(extent->y)};
    g_clear_error(&error);
    g_free(extent);
    return result;
}

}  // namespace brantle::linux_capture
