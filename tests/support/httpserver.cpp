#include "support/httpserver.h"

#include <QNetworkProxyFactory>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray headOf(const HttpReply& reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    if (reply.withLength) {
        const qint64 own = reply.body.size() * reply.times;
        const qint64 length = reply.announcedLength < 0 ? own : reply.announcedLength;
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    for (const QByteArray& line : reply.headers) {
        head += line + "\r\n";
    }
    return head + "Connection: close\r\n\r\n";
}

// Protects nothing: the tests alone trust it, and only for 127.0.0.1.
constexpr char localKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgwpo2Gf1XXxD+s/6x
iC/AsXsFThk6n8B8JBBP7IRTBlyhRANCAAQnl6ET2CcZCyuQPOtlU2B9UyzVTYJU
CkWEf+h5aE1E8kJvAin1dcyBTHgfAnEiTssAcu3Oi2Tk76MoYrVlSRXQ
-----END PRIVATE KEY-----
)";
constexpr char localCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBWTCB/6ADAgECAgEBMAoGCCqGSM49BAMCMBQxEjAQBgNVBAMMCTEyNy4wLjAu
MTAgFw0wMDAxMDEwMDAwMDBaGA8yMDk5MTIzMTIzNTk1OVowFDESMBAGA1UEAwwJ
MTI3LjAuMC4xMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEJ5ehE9gnGQsrkDzr
ZVNgfVMs1U2CVApFhH/oeWhNRPJCbwIp9XXMgUx4HwJxIk7LAHLtzotk5O+jKGK1
ZUkV0KNAMD4wDwYDVR0RBAgwBocEfwAAATAMBgNVHRMEBTADAQH/MB0GA1UdDgQW
BBRNqu8EBlT7rfTPoKrCMZpVVX90dTAKBggqhkjOPQQDAgNJADBGAiEAk4r1/Fye
nZI7vqMxEKKDUCiTBX5dKdhCj1CrG8MQQqsCIQDclqzkL/62yVd1TPvtyFRKgfUH
4Y9Cd05vqGWs+Mx2KA==
-----END CERTIFICATE-----
)";

void trickle(QTcpSocket* socket, const QByteArray& body, int interval)
{
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    timer->callOnTimeout(socket, [socket, timer, sent, body] {
        if (*sent == body.size() || !socket->isOpen()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(interval);
}

/// Writes as much as the client takes, so that the whole of it never lies in memory here.
void repeat(QTcpSocket* socket, const QByteArray& body, int times)
{
    auto left = std::make_shared<int>(times);
    const auto writeOne = [socket, left, body] {
        if (socket->bytesToWrite() > 0) {
            return;
        }
        if (--*left < 0) {
            socket->disconnectFromHost();
            return;
        }
        socket->write(body);
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, writeOne);
    writeOne();
}

} // namespace

HttpServer::HttpServer() : HttpServer(QSslConfiguration()) {}

HttpServer::HttpServer(const QSslConfiguration& tls) : m_tls(tls)
{
    // A proxy that the machine's settings name does not know this process's 127.0.0.1.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    if (!listen(QHostAddress::LocalHost)) {
        qFatal("cannot listen: %s", qUtf8Printable(errorString()));
    }
}

QString HttpServer::url(const QString& path) const
{
    const QString scheme = m_tls.isNull() ? u"http"_s : u"https"_s;
    return u"%1://127.0.0.1:%2/"_s.arg(scheme, QString::number(serverPort())) + path;
}

void HttpServer::reply(const QString& path, const HttpReply& reply)
{
    m_replies[u'/' + path].append(reply);
}

void HttpServer::forget()
{
    m_replies.clear();
}

void HttpServer::incomingConnection(qintptr handle)
{
    auto* socket = m_tls.isNull() ? new QTcpSocket(this) : new QSslSocket(this);
    socket->setSocketDescriptor(handle);
    if (auto* secure = qobject_cast<QSslSocket*>(socket)) {
        secure->setSslConfiguration(m_tls);
        secure->startServerEncryption();
    }
    ++m_open;
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        --m_open;
        socket->deleteLater();
    });
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
        *received += socket->readAll();
        if (received->contains("\r\n\r\n")) {
            take(socket, std::exchange(*received, {}));
        }
    });
}

void HttpServer::take(QTcpSocket* socket, const QByteArray& head)
{
    const QString target = QString::fromUtf8(head.split(' ').value(1));
    if (m_keepsRecords) {
        m_requests.append(target);
        m_heads.append(head);
    }
    Q_EMIT requested(target);
    respond(socket, target);
}

void HttpServer::respond(QTcpSocket* socket, const QString& target)
{
    const auto queued = m_replies.find(target);
    if (queued == m_replies.end()) {
        send(socket, {.body = "not found", .status = 404});
        return;
    }
    send(socket, queued->size() > 1 ? queued->takeFirst() : queued->constFirst());
}

void HttpServer::send(QTcpSocket* socket, const HttpReply& reply)
{
    if (reply.manner == HttpReply::Silent) {
        return;
    }
    if (reply.manner != HttpReply::Raw) {
        socket->write(headOf(reply));
    }
    if (reply.times > 1) {
        repeat(socket, reply.body, reply.times);
        return;
    }
    if (reply.manner == HttpReply::Trickle) {
        trickle(socket, reply.body, reply.trickleInterval);
        return;
    }
    socket->write(reply.body);
    if (reply.manner != HttpReply::Stall) {
        socket->disconnectFromHost();
    }
}

QSslConfiguration localTlsIdentity()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPrivateKey(QSslKey(localKey, QSsl::Ec));
    tls.setLocalCertificate(QSslCertificate(localCertificate));
    return tls;
}
