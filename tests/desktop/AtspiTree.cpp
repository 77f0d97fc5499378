// Prints the accessibility tree of one running application as the accessibility bus shows it
// to a screen reader, one element a line: depth, role, name and states, separated by tabs.
//
//   atspi-tree APPLICATION-NAME
//
// States: "focusable", "focused", "showing", "enabled", "editable", joined by ",".
// Exits 1 when no application of that name is on the bus.
#include <atspi/atspi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr int kMaxDepth = 40;
constexpr int kMaxChildren = 400;

std::string text(gchar* owned) {
    std::string value = owned ? owned : "";
    g_free(owned);
    for (char& c : value) {
        if (c == '\t' || c == '\n') c = ' ';
    }
    return value;
}

std::string states(AtspiAccessible* element) {
    AtspiStateSet* set = atspi_accessible_get_state_set(element);
    std::string out;
    const std::pair<AtspiStateType, const char*> known[] = {
        {ATSPI_STATE_FOCUSABLE, "focusable"}, {ATSPI_STATE_FOCUSED, "focused"}, {ATSPI_STATE_SHOWING, "showing"},
        {ATSPI_STATE_ENABLED, "enabled"},     {ATSPI_STATE_EDITABLE, "editable"},
    };
    for (const auto& [state, name] : known) {
        if (set && atspi_state_set_contains(set, state)) out += (out.empty() ? "" : ",") + std::string(name);
    }
    if (set) g_object_unref(set);
    return out;
}

void print(AtspiAccessible* element, int depth) {
    GError* error = nullptr;
    const std::string role = text(atspi_accessible_get_role_name(element, &error));
    if (error) g_clear_error(&error);
    const std::string name = text(atspi_accessible_get_name(element, &error));
    if (error) g_clear_error(&error);
    std::printf("%d\t%s\t%s\t%s\n", depth, role.c_str(), name.c_str(), states(element).c_str());
    if (depth >= kMaxDepth) return;
    const gint count = atspi_accessible_get_child_count(element, &error);
    if (error) {
        g_clear_error(&error);
        return;
    }
    for (gint index = 0; index < count && index < kMaxChildren; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(element, index, &error);
        if (error) {
            g_clear_error(&error);
            continue;
        }
        if (!child) continue;
        print(child, depth + 1);
        g_object_unref(child);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s APPLICATION-NAME\n", argv[0]);
        return 2;
    }
    if (atspi_init() < 0) return 1;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop, &error);
    int found = 0;
    for (gint index = 0; index < count; ++index) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, index, &error);
        if (error || !app) {
            g_clear_error(&error);
            continue;
        }
        const std::string name = text(atspi_accessible_get_name(app, &error));
        if (error) g_clear_error(&error);
        if (name == argv[1]) {
            print(app, 0);
            found = 1;
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return found ? 0 : 1;
}
