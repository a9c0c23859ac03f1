#include "app/catalogue/catalogue_password.h"

#include "lib/registry_functions.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace marovelion::catalogue {

namespace {

const QString kMarker = QStringLiteral("PBKDF2-SHA256");
constexpr int kIterations = 100000;

QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
    // One block of PBKDF2 with HMAC-SHA-256 (32 bytes of key).
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < out.size(); ++j)
            out[j] = static_cast<char>(out[j] ^ u[j]);
    }
    return out;
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

QString storedPassword() {
    return RegistryReadString(QStringLiteral("LM"), kPasswordKey, kPasswordValue);
}

bool passwordIsSet(const QString& stored) {
    return !stored.trimmed().isEmpty();
}

bool passwordMatches(const QString& typed, const QString& stored) {
    const QString text = typed.trimmed();
    const QString value = stored.trimmed();
    if (value.isEmpty())
        return text.isEmpty();
    const QStringList parts = value.split(QLatin1Char('$'));
    if (parts.size() == 4 && parts[0] == kMarker) {
        bool ok = false;
        const int iterations = parts[1].toInt(&ok);
        if (!ok || iterations < 1 || iterations > 10000000)
            return false;
        const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
        const QByteArray hash = QByteArray::fromBase64(parts[3].toLatin1());
        return sameBytes(pbkdf2(text.toUtf8(), salt, iterations), hash);
    }
    return text == value;
}

QString passwordStoredForm(const QString& password) {
    const QString text = password.trimmed();
    if (text.isEmpty())
        return {};
    QByteArray salt(16, Qt::Uninitialized);
    for (char& c : salt)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return kMarker + u'$' + QString::number(kIterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(pbkdf2(text.toUtf8(), salt, kIterations).toBase64());
}

}  // namespace marovelion::catalogue
