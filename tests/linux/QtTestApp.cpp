// A small Qt 6 application for the desktop tests, the counterpart of GtkTestApp: a single-line
// field, a multi-line field, a password field and an Edit menu with Paste, with the same
// commands on standard input ("focus", "fill", "reveal", "stall" and "state"; see
// GtkTestApp.cpp).
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include <unistd.h>

#include "tests/linux/LongText.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Brantle Qt test");
    window.move(0, 0);
    window.resize(600, 400);

    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* single = new QLineEdit(central);
    auto* password = new QLineEdit(central);
    password->setEchoMode(QLineEdit::Password);
    auto* multi = new QPlainTextEdit(central);
    layout->addWidget(single);
    layout->addWidget(password);
    layout->addWidget(multi);
    window.setCentralWidget(central);

    QMenu* edit = window.menuBar()->addMenu("&Edit");
    QAction* paste = edit->addAction("&Paste");
    QObject::connect(paste, &QAction::triggered, [] {
        QWidget* focus = QApplication::focusWidget();
        if (auto* line = qobject_cast<QLineEdit*>(focus)) line->paste();
        if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) text->paste();
    });

    const std::map<std::string, QWidget*> fields{
        {"single", single}, {"multi", multi}, {"password", password}};
    const auto textOf = [&](const std::string& name) -> QString {
        const auto field = fields.find(name);
        if (field == fields.end()) return {};
        if (auto* line = qobject_cast<QLineEdit*>(field->second)) return line->text();
        return multi->toPlainText();
    };

    const auto handle = [&](const std::string& command) {
        if (command.rfind("focus ", 0) == 0) {
            const auto field = fields.find(command.substr(6));
            if (field != fields.end()) {
                field->second->setFocus(Qt::OtherFocusReason);
                std::printf("focused %s\n", field->first.c_str());
            }
        } else if (command.rfind("fill ", 0) == 0) {
            const std::string text = brantle::longText(std::stoul(command.substr(5)));
            multi->setPlainText(QString::fromStdString(text));
            std::printf("filled %zu\n", text.size());
        } else if (command == "reveal") {
            password->setEchoMode(QLineEdit::Normal);
            std::printf("revealed\n");
            std::fflush(stdout);
        } else if (command.rfind("stall ", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoul(command.substr(6))));
            std::printf("stalled\n");
            std::fflush(stdout);
        } else if (command.rfind("state ", 0) == 0) {
            // "state TOKEN FIELD"
            const std::string rest = command.substr(6);
            const size_t space = rest.find(' ');
            const std::string token = rest.substr(0, space);
            const std::string name = space == std::string::npos ? "" : rest.substr(space + 1);
            std::string focus = "none";
            for (const auto& [fieldName, widget] : fields) {
                if (widget == QApplication::focusWidget()) focus = fieldName;
            }
            const char* menu = !edit->isVisible()                ? "closed"
                               : edit->activeAction() == paste ? "paste"
                                                               : "open";
            const std::string text = brantle::escapeLine(textOf(name).toStdString());
            std::printf("state %s focus=%s menu=%s text=%s\n", token.c_str(), focus.c_str(), menu,
                        text.c_str());
        }
        std::fflush(stdout);
    };

    // Commands may arrive several to a read, or a line split across two.
    std::string pending;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read <= 0) {
            commands.setEnabled(false);
            QApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<size_t>(read));
        size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!command.empty() && command.back() == '\r') command.pop_back();
            handle(command);
        }
    });

    window.show();
    single->setFocus();
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
