// A small Qt 6 application for the desktop tests, the counterpart of GtkTestApp: a single-line
// field, a multi-line field, a password field and an Edit menu with Paste, with the same
// "focus single|multi|password" and "fill N" commands on standard input.
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <map>
#include <string>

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
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (read <= 0) {
            commands.setEnabled(false);
            QApplication::quit();
            return;
        }
        std::string command(buffer, static_cast<size_t>(read));
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
            command.pop_back();
        if (command.rfind("focus ", 0) == 0) {
            const auto field = fields.find(command.substr(6));
            if (field != fields.end()) {
                field->second->setFocus(Qt::OtherFocusReason);
                std::printf("focused %s\n", field->first.c_str());
                std::fflush(stdout);
            }
        } else if (command.rfind("fill ", 0) == 0) {
            const std::string text = brantle::longText(std::stoul(command.substr(5)));
            multi->setPlainText(QString::fromStdString(text));
            std::printf("filled %zu\n", text.size());
            std::fflush(stdout);
        }
    });

    window.show();
    single->setFocus();
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
