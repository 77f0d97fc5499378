#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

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

    // True when this process is the one instance; otherwise it has asked the running one to
    // reopen its window.
    bool claim();

Q_SIGNALS:
    void reopenRequested();

private:
    QString socketPath_;
    QLockFile lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace brantle
