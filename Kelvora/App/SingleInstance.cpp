#include "Kelvora/App/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

namespace brantle {

namespace {

constexpr int kConnectTimeoutMs = 1000;
const QByteArray kReopen = QByteArrayLiteral("reopen\n");

}  // namespace

SingleInstance::SingleInstance(const QString& runtimeDirectory, const QString& key, QObject* parent)
    : QObject(parent),
      socketPath_(runtimeDirectory + QStringLiteral("/brantle-") + key + QStringLiteral(".socket")),
      lock_(runtimeDirectory + QStringLiteral("/brantle-") + key + QStringLiteral(".lock")) {
    QDir().mkpath(runtimeDirectory);
}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

bool SingleInstance::claim() {
    lock_.setStaleLockTime(0);
    if (!lock_.tryLock(0)) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(kConnectTimeoutMs)) {
            socket.write(kReopen);
            socket.waitForBytesWritten(kConnectTimeoutMs);
            socket.disconnectFromServer();
        }
        return false;
    }
    QFile::setPermissions(lock_.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("reopen")) Q_EMIT reopenRequested();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    server_->listen(socketPath_);
    return true;
}

}  // namespace brantle
