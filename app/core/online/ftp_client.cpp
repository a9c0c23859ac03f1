#include "app/core/online/ftp_client.h"

#include "platform/base/system_detail.h"

#include <QUrl>

#include <curl/curl.h>

namespace marovelion {

using platform::Result;
using platform::Status;

namespace {

// libcurl is initialised once per process, before the first handle.
void initCurlOnce() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name == u"." || name == u"..") return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u'*' || c == u'?' || c == u'[' || c.unicode() < 0x20) return false;
    }
    return true;
}

struct SinkState {
    int blockSize = 0;
    QByteArray pending;
    const std::function<bool(const QByteArray&)>* sink = nullptr;
    qint64 limit = -1;  // small reads: stop after this many bytes
    bool stopped = false;
};

size_t writeToSink(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<SinkState*>(user);
    const size_t bytes = size * count;
    state->pending.append(data, static_cast<qsizetype>(bytes));
    if (state->limit >= 0) {
        if (state->pending.size() > state->limit) {
            state->stopped = true;
            return 0;
        }
        return bytes;
    }
    while (state->pending.size() >= state->blockSize) {
        const QByteArray block = state->pending.left(state->blockSize);
        state->pending.remove(0, state->blockSize);
        if (!(*state->sink)(block)) {
            state->stopped = true;
            return 0;
        }
    }
    return bytes;
}

size_t collectListing(char* data, size_t size, size_t count, void* user) {
    static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

}  // namespace

struct MyFTP::Impl {
    QString agent;
    CURL* curl = nullptr;
    QString host;
    int port = 21;
    QByteArray user;
    QByteArray password;
    QString directory;
    bool connected = false;
    // The number the last transfer of Download broke off with: GETLOWLEVEL's box names its text.
    int transferError = 0;
    ProgressObserver observer;

    QByteArray url(const QString& name) const {
        QByteArray path;
        for (const QString& part : directory.split(u'/', Qt::SkipEmptyParts))
            path += QUrl::toPercentEncoding(part) + '/';
        QByteArray result = "ftp://" + QUrl::toAce(host) + ':' + QByteArray::number(port) + '/' + path;
        if (!name.isEmpty()) result += QUrl::toPercentEncoding(name);
        return result;
    }

    // A fresh set of options on the one handle, so the connection (and the login) is reused.
    void prepare(const QByteArray& target) {
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, target.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);  // passive
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);  // image type
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        curl_easy_setopt(curl, CURLOPT_FTP_RESPONSE_TIMEOUT, 60L);
    }

    Status finish(CURLcode code, const QString& what) {
        if (code == CURLE_OK) return Status::success();
        // The library's own detail is English: the user reads the German text of its code.
        return Status::failure(what + platform::systemDetail(INETERRORMSG(static_cast<int>(code))));
    }
};

MyFTP::MyFTP(QString agentName) : impl_(std::make_unique<Impl>()) { impl_->agent = std::move(agentName); }

MyFTP::~MyFTP() { Close(); }

Status MyFTP::Connect(const QString& host, int port, const QString& user, const QString& password) {
    Close();
    initCurlOnce();
    impl_->curl = curl_easy_init();
    if (!impl_->curl) return Status::failure(QStringLiteral("Die Internet-Verbindung ist nicht verfügbar"));
    impl_->host = host;
    impl_->port = port > 0 ? port : 21;
    impl_->user = (user.isEmpty() ? QStringLiteral("anonymous") : user).toUtf8();
    impl_->password = password.toUtf8();
    impl_->prepare(impl_->url({}));
    curl_easy_setopt(impl_->curl, CURLOPT_NOBODY, 1L);
    Status s = impl_->finish(curl_easy_perform(impl_->curl), QStringLiteral("Keine Verbindung zu %1").arg(host));
    if (!s.ok()) {
        curl_easy_cleanup(impl_->curl);
        impl_->curl = nullptr;
        return s;
    }
    impl_->connected = true;
    return s;
}

bool MyFTP::IsConnected() const { return impl_->connected; }

void MyFTP::Close() {
    if (impl_->curl) curl_easy_cleanup(impl_->curl);
    impl_->curl = nullptr;
    impl_->connected = false;
    impl_->password.fill('\0');
    impl_->password.clear();
}

void MyFTP::SetCurrentDirectory(const QString& directory) {
    impl_->directory = directory;
    if (!impl_->directory.isEmpty() && !impl_->directory.endsWith(u'/')) impl_->directory += u'/';
}

QString MyFTP::CurrentDirectory() const { return impl_->directory; }

Result<std::optional<qint64>> MyFTP::FindFile(const QString& name) {
    if (!impl_->connected) return Status::failure(QStringLiteral("Keine Verbindung"));
    if (!isPlainFileName(name)) return Status::failure(QStringLiteral("Ungültiger Dateiname: %1").arg(name));
    // The name list of the directory, then the size of the entry.
    QByteArray listing;
    impl_->prepare(impl_->url({}));
    curl_easy_setopt(impl_->curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(impl_->curl, CURLOPT_WRITEFUNCTION, collectListing);
    curl_easy_setopt(impl_->curl, CURLOPT_WRITEDATA, &listing);
    if (Status s = impl_->finish(curl_easy_perform(impl_->curl), QStringLiteral("Verzeichnis nicht lesbar")); !s.ok())
        return *s.failure();
    bool listed = false;
    for (const QByteArray& line : listing.split('\n')) {
        QByteArray entry = line.trimmed();
        const int slash = entry.lastIndexOf('/');
        if (slash >= 0) entry = entry.mid(slash + 1);
        if (QString::fromUtf8(entry) == name) {
            listed = true;
            break;
        }
    }
    if (!listed) return std::optional<qint64>{};
    impl_->prepare(impl_->url(name));
    curl_easy_setopt(impl_->curl, CURLOPT_NOBODY, 1L);
    if (Status s = impl_->finish(curl_easy_perform(impl_->curl), QStringLiteral("Größe von %1 nicht lesbar").arg(name));
        !s.ok())
        return *s.failure();
    curl_off_t size = -1;
    curl_easy_getinfo(impl_->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    if (size < 0) return Status::failure(QStringLiteral("Größe von %1 nicht lesbar").arg(name));
    return std::optional<qint64>{static_cast<qint64>(size)};
}

Result<QByteArray> MyFTP::ReadSmallFile(const QString& name, qint64 maxBytes) {
    if (!impl_->connected) return Status::failure(QStringLiteral("Keine Verbindung"));
    if (!isPlainFileName(name)) return Status::failure(QStringLiteral("Ungültiger Dateiname: %1").arg(name));
    SinkState state;
    state.limit = maxBytes;
    impl_->prepare(impl_->url(name));
    curl_easy_setopt(impl_->curl, CURLOPT_WRITEFUNCTION, writeToSink);
    curl_easy_setopt(impl_->curl, CURLOPT_WRITEDATA, &state);
    const CURLcode code = curl_easy_perform(impl_->curl);
    if (state.stopped) {
        // More than asked for: the first bytes are what the caller reads.
        return state.pending.left(maxBytes);
    }
    if (auto failed = impl_->finish(code, QStringLiteral("%1 nicht lesbar").arg(name)).failure()) return *failed;
    return state.pending;
}

Status MyFTP::Download(const QString& name, int blockSize, const std::function<bool(const QByteArray&)>& sink) {
    const auto fail = [this](CURLcode code, const QString& text) {
        impl_->transferError = static_cast<int>(code);
        return Status::failure(text);
    };
    if (!impl_->connected) return fail(CURLE_FAILED_INIT, QStringLiteral("Keine Verbindung"));
    if (!isPlainFileName(name)) return fail(CURLE_URL_MALFORMAT, QStringLiteral("Ungültiger Dateiname: %1").arg(name));
    if (blockSize <= 0) return fail(CURLE_BAD_FUNCTION_ARGUMENT, QStringLiteral("Ungültige Blockgröße"));
    SinkState state;
    state.blockSize = blockSize;
    state.sink = &sink;
    impl_->prepare(impl_->url(name));
    curl_easy_setopt(impl_->curl, CURLOPT_WRITEFUNCTION, writeToSink);
    curl_easy_setopt(impl_->curl, CURLOPT_WRITEDATA, &state);
    const CURLcode code = curl_easy_perform(impl_->curl);
    if (state.stopped) return fail(CURLE_WRITE_ERROR, QStringLiteral("Die Übertragung wurde abgebrochen"));
    impl_->transferError = static_cast<int>(code);
    if (auto failed = impl_->finish(code, QStringLiteral("Übertragung von %1").arg(name)).failure()) return *failed;
    if (!sink(state.pending)) return fail(CURLE_WRITE_ERROR, QStringLiteral("Die Übertragung wurde abgebrochen"));
    return Status::success();
}

int MyFTP::transferError() const { return impl_->transferError; }

void MyFTP::SetProgressObserver(ProgressObserver observer) { impl_->observer = std::move(observer); }

const MyFTP::ProgressObserver& MyFTP::progressObserver() const { return impl_->observer; }

QString INETERRORMSG(int errorNumber) {
    if (errorNumber == 0) return {};
    // The system's message texts in the language of the program, for the failures a transfer
    // meets; the library's own texts are English.
    static const std::pair<CURLcode, const char*> texts[] = {
        {CURLE_UNSUPPORTED_PROTOCOL, "Das Übertragungsprotokoll wird nicht unterstützt"},
        {CURLE_URL_MALFORMAT, "Die Internetadresse ist ungültig"},
        {CURLE_COULDNT_RESOLVE_PROXY, "Der Name des Proxyservers konnte nicht aufgelöst werden"},
        {CURLE_COULDNT_RESOLVE_HOST, "Der Servername konnte nicht aufgelöst werden"},
        {CURLE_COULDNT_CONNECT, "Es konnte keine Verbindung mit dem Server hergestellt werden"},
        {CURLE_WEIRD_SERVER_REPLY, "Die Antwort des Servers ist ungültig"},
        {CURLE_REMOTE_ACCESS_DENIED, "Der Zugriff auf dem Server wurde verweigert"},
        {CURLE_FTP_WEIRD_PASV_REPLY, "Der Server hat die passive Verbindung nicht angenommen"},
        {CURLE_FTP_CANT_GET_HOST, "Die Datenverbindung zum Server konnte nicht hergestellt werden"},
        {CURLE_PARTIAL_FILE, "Die Datei wurde nur teilweise übertragen"},
        {CURLE_FTP_COULDNT_RETR_FILE, "Die Datei konnte nicht vom Server geladen werden"},
        {CURLE_QUOTE_ERROR, "Der Server hat einen Befehl abgelehnt"},
        {CURLE_WRITE_ERROR, "Die empfangenen Daten konnten nicht gespeichert werden"},
        {CURLE_UPLOAD_FAILED, "Die Datei konnte nicht auf den Server übertragen werden"},
        {CURLE_READ_ERROR, "Die zu sendenden Daten konnten nicht gelesen werden"},
        {CURLE_OUT_OF_MEMORY, "Nicht genügend Arbeitsspeicher"},
        {CURLE_OPERATION_TIMEDOUT, "Der Server hat nicht rechtzeitig geantwortet"},
        {CURLE_FTP_PORT_FAILED, "Die aktive Datenverbindung wurde vom Server abgelehnt"},
        {CURLE_SSL_CONNECT_ERROR, "Die sichere Verbindung konnte nicht aufgebaut werden"},
        {CURLE_ABORTED_BY_CALLBACK, "Die Übertragung wurde abgebrochen"},
        {CURLE_GOT_NOTHING, "Der Server hat keine Daten gesendet"},
        {CURLE_SEND_ERROR, "Beim Senden der Daten ist ein Fehler aufgetreten"},
        {CURLE_RECV_ERROR, "Beim Empfangen der Daten ist ein Fehler aufgetreten"},
        {CURLE_PEER_FAILED_VERIFICATION, "Das Zertifikat des Servers konnte nicht bestätigt werden"},
        {CURLE_LOGIN_DENIED, "Die Anmeldung am Server wurde abgelehnt"},
        {CURLE_REMOTE_FILE_NOT_FOUND, "Die Datei wurde auf dem Server nicht gefunden"},
    };
    for (const auto& [code, text] : texts)
        if (static_cast<int>(code) == errorNumber) return QString::fromUtf8(text);
    return QStringLiteral("Internet Error ") + QString::number(errorNumber);
}

}  // namespace marovelion
