// A small GTK 3 application for the desktop tests: a single-line field, a multi-line field, a
// password field and an Edit menu with Paste. It reads commands from standard input so a test
// can move the keyboard focus without knowing where widgets are on screen, and give the
// multi-line field a long text for measurements:
//   focus single|multi|password
//   fill N      (the multi-line field holds N characters: lines of 99 letters and a line feed)
//   reveal      (the password field shows its text, as a "show password" button does)
//   stall MS    (the main loop stops answering for MS milliseconds, as a busy application's)
//   join accessibility  (started with NO_AT_BRIDGE=1, it joins the accessibility bus only now)
//   state TOKEN FIELD
// and prints "ready" once its window is shown, "focused NAME", "filled N", "revealed",
// "stalled" and "joined" when done, and
// "state TOKEN focus=NAME menu=closed|open|paste text=TEXT" for a state query: the field with
// the keyboard focus ("none" for another widget), whether the Edit menu is open and Paste
// highlighted in it, and FIELD's text with backslashes doubled and line feeds as "\n". A test
// waits on these answers instead of guessing how long the application takes.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <atk-bridge.h>
#include <gtk/gtk.h>

#include "tests/linux/LongText.h"

namespace {

std::map<std::string, GtkWidget*> fields;
GtkWidget* window = nullptr;
GtkWidget* editMenu = nullptr;
GtkWidget* pasteItem = nullptr;

std::string textOf(const std::string& name) {
    const auto field = fields.find(name);
    if (field == fields.end()) return {};
    if (GTK_IS_ENTRY(field->second)) return gtk_entry_get_text(GTK_ENTRY(field->second));
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(field->second));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    std::string copy(text);
    g_free(text);
    return copy;
}

void pasteIntoFocus(GtkMenuItem*, gpointer) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    if (focus) g_signal_emit_by_name(focus, "paste-clipboard");
}

gboolean readCommand(GIOChannel* channel, GIOCondition, gpointer) {
    gchar* line = nullptr;
    if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        g_free(line);
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    std::string command(line);
    g_free(line);
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
    if (command.rfind("focus ", 0) == 0) {
        const auto field = fields.find(command.substr(6));
        if (field != fields.end()) {
            gtk_widget_grab_focus(field->second);
            std::printf("focused %s\n", field->first.c_str());
            std::fflush(stdout);
        }
    } else if (command.rfind("fill ", 0) == 0) {
        const std::string text = brantle::longText(std::stoul(command.substr(5)));
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(fields.at("multi")));
        gtk_text_buffer_set_text(buffer, text.c_str(), static_cast<gint>(text.size()));
        std::printf("filled %zu\n", text.size());
        std::fflush(stdout);
    } else if (command == "reveal") {
        gtk_entry_set_visibility(GTK_ENTRY(fields.at("password")), TRUE);
        std::printf("revealed\n");
        std::fflush(stdout);
    } else if (command.rfind("stall ", 0) == 0) {
        g_usleep(static_cast<gulong>(std::stoul(command.substr(6)) * 1000));
        std::printf("stalled\n");
        std::fflush(stdout);
    } else if (command == "join accessibility") {
        g_unsetenv("NO_AT_BRIDGE");
        atk_bridge_adaptor_init(nullptr, nullptr);
        std::printf("joined\n");
        std::fflush(stdout);
    } else if (command.rfind("state ", 0) == 0) {
        const std::string rest = command.substr(6);
        const size_t space = rest.find(' ');
        const std::string token = rest.substr(0, space);
        const std::string name = space == std::string::npos ? "" : rest.substr(space + 1);
        GtkWidget* focusWidget = gtk_window_get_focus(GTK_WINDOW(window));
        std::string focus = "none";
        for (const auto& [fieldName, widget] : fields) {
            if (widget == focusWidget) focus = fieldName;
        }
        const char* menu =
            !gtk_widget_get_visible(editMenu) ? "closed"
            : gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(editMenu)) == pasteItem ? "paste"
                                                                                       : "open";
        const std::string text = brantle::escapeLine(textOf(name));
        std::printf("state %s focus=%s menu=%s text=%s\n", token.c_str(), focus.c_str(), menu,
                    text.c_str());
        std::fflush(stdout);
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Brantle GTK test");
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_container_add(GTK_CONTAINER(window), box);

    GtkWidget* menuBar = gtk_menu_bar_new();
    GtkWidget* editItem = gtk_menu_item_new_with_mnemonic("_Edit");
    editMenu = gtk_menu_new();
    pasteItem = gtk_menu_item_new_with_mnemonic("_Paste");
    g_signal_connect(pasteItem, "activate", G_CALLBACK(pasteIntoFocus), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(editMenu), pasteItem);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(editItem), editMenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(menuBar), editItem);
    gtk_box_pack_start(GTK_BOX(box), menuBar, FALSE, FALSE, 0);

    GtkWidget* single = gtk_entry_new();
    gtk_box_pack_start(GTK_BOX(box), single, FALSE, FALSE, 0);
    GtkWidget* password = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(password), FALSE);
    gtk_box_pack_start(GTK_BOX(box), password, FALSE, FALSE, 0);
    GtkWidget* multi = gtk_text_view_new();
    gtk_box_pack_start(GTK_BOX(box), multi, TRUE, TRUE, 0);
    fields = {{"single", single}, {"multi", multi}, {"password", password}};

    gtk_widget_show_all(window);
    gtk_widget_grab_focus(single);

    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), readCommand, nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    gtk_main();
    g_io_channel_unref(input);
    return 0;
}
