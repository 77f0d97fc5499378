#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;

namespace brantle {

// One running program per user and data mode. The first process holds a lock file and listens
// on a local socket in the runtime folder; a later one sends it a reopen request and ends.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `key` tells data modes apart (the journal, demo, a validation folder).
    SingleInstance(const QString& runtimeDirectory, const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The switches this process runs with; a later launch is told them.
    void setSwitches(QStringList switches) { switches_ = std::move(switches); }

    // True when this process is the one instance; otherwise it has asked the running one to
    // reopen its window.
    bool claim();
    // After a refused claim: the running program's switches, or nothing when it did not answer.
    const std::optional<QStringList>& runningSwitches() const { return runningSwitches_; }

Q_SIGNALS:
    void reopenRequested();

private:
    QStringList switches_;
    std::optional<QStringList> runningSwitches_;
    QString socketPath_;
    QLockFile lock_;
    QLocalServer* server_ = nullptr;
};

// What a second launch tells the user: nothing when the running program answered and runs with
// the same switches; otherwise why the launch did not do what was asked.
std::optional<QString> secondLaunchMessage(const std::optional<QStringList>& runningSwitches,
                                           const QStringList& ownSwitches);

}  // namespace brantle
