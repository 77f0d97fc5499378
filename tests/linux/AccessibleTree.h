#pragma once

// Where a real application shows an element (a menu, a menu item), read from its accessibility
// tree the way a screen reader would, so that an end-to-end test can click it with xdotool.
#include <atspi/atspi.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

namespace brantle::desktop_session {

namespace detail {

inline std::optional<std::pair<int, int>> searchShowingElement(const std::string& application,
                                                               AtspiRole role,
                                                               const std::string& prefix) {
    atspi_init();
    const auto search = [&](AtspiAccessible* node, int depth,
                            const auto& self) -> std::optional<std::pair<int, int>> {
        if (depth > 30) return std::nullopt;
        std::optional<std::pair<int, int>> found;
        AtspiStateSet* states = atspi_accessible_get_state_set(node);
        const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        if (states) g_object_unref(states);
        if (atspi_accessible_get_role(node, nullptr) == role && showing) {
            gchar* name = atspi_accessible_get_name(node, nullptr);
            if (name && std::string(name).rfind(prefix, 0) == 0) {
                if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
                    if (AtspiRect* box = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
                        if (box->width > 0 && box->height > 0 && box->x > -10000 && box->y > -10000)
                            found = std::make_pair(box->x + box->width / 2, box->y + box->height / 2);
                        g_free(box);
                    }
                    g_object_unref(component);
                }
            }
            g_free(name);
        }
        const gint count = atspi_accessible_get_child_count(node, nullptr);
        for (gint index = 0; !found && index < count; ++index) {
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, nullptr)) {
                found = self(child, depth + 1, self);
                g_object_unref(child);
            }
        }
        return found;
    };
    std::optional<std::pair<int, int>> found;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint index = 0; !found && index < count; ++index) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, index, nullptr);
        if (!app) continue;
        gchar* name = atspi_accessible_get_name(app, nullptr);
        if (name && application == name) found = search(app, 0, search);
        g_free(name);
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

}  // namespace detail

// The screen centre of the first showing element of `role` whose name starts with `prefix` in
// the application named `application` on the accessibility bus; none while there is none.
// Asked from a child process of its own: libatspi keeps its connection (and threads) for the
// life of a process, and the test process stays free of both.
inline std::optional<std::pair<int, int>> showingElementCentre(const std::string& application,
                                                               AtspiRole role,
                                                               const std::string& prefix) {
    int channel[2];
    if (pipe(channel) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        int centre[3] = {0, 0, 0};
        if (const auto found = detail::searchShowingElement(application, role, prefix))
            centre[0] = 1, centre[1] = found->first, centre[2] = found->second;
        const ssize_t written = write(channel[1], centre, sizeof centre);
        _exit(written == static_cast<ssize_t>(sizeof centre) ? 0 : 1);
    }
    close(channel[1]);
    int centre[3] = {0, 0, 0};
    const bool read = child > 0 && ::read(channel[0], centre, sizeof centre) == static_cast<ssize_t>(sizeof centre);
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    if (!read || centre[0] != 1) return std::nullopt;
    return std::make_pair(centre[1], centre[2]);
}

}  // namespace brantle::desktop_session
