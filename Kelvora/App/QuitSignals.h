#pragma once

#include <QObject>

class QSocketNotifier;

namespace brantle {

// SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C, a closed terminal) become quit
// requests on the main loop, so they go through the same save-before-quit path as the menu.
// One per process.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    void quitRequested(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace brantle
