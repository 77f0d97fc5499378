#include "Kelvora/App/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

namespace brantle {

namespace {

constexpr int kConnectTimeoutMs = 1000;
const QByteArray kReopen = QByteArrayLiteral("reopen\n");
// The answer: this line, then the running program's switches as a JSON array on one line.
const QByteArray kReopened = QByteArrayLiteral("reopened ");

QByteArray switchesLine(const QStringList& switches) {
    return kReopened + QJsonDocument(QJsonArray::fromStringList(switches)).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QStringList> switchesFrom(const QByteArray& line) {
    if (!line.startsWith(kReopened)) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(line.mid(kReopened.size()).trimmed());
    if (!document.isArray()) return std::nullopt;
    QStringList switches;
    for (const QJsonValue& value : document.array()) switches << value.toString();
    return switches;
}

QString listed(const QStringList& switches) {
    return switches.isEmpty() ? QStringLiteral("无") : switches.join(QLatin1Char(' '));
}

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
        runningSwitches_.reset();
        if (socket.waitForConnected(kConnectTimeoutMs)) {
            socket.write(kReopen);
            socket.waitForBytesWritten(kConnectTimeoutMs);
            QByteArray answer;
            while (!answer.contains('\n') && socket.waitForReadyRead(kConnectTimeoutMs)) answer += socket.readAll();
            runningSwitches_ = switchesFrom(answer);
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
                if (!socket->readAll().contains("reopen")) return;
                socket->write(switchesLine(switches_));
                Q_EMIT reopenRequested();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    server_->listen(socketPath_);
    return true;
}

std::optional<QString> secondLaunchMessage(const std::optional<QStringList>& runningSwitches,
                                           const QStringList& ownSwitches) {
    if (!runningSwitches) {
        return QStringLiteral("Brantle 已在运行，但没有响应。请稍后再试；如果一直这样，请结束正在运行的 Brantle 后再启动。");
    }
    if (*runningSwitches == ownSwitches) return std::nullopt;
    return QStringLiteral("Brantle 已在运行（选项：%1），已打开它的窗口；这次的选项（%2）没有生效。"
                          "要换用这些选项，请先退出 Brantle 再启动。")
        .arg(listed(*runningSwitches), listed(ownSwitches));
}

}  // namespace brantle
