/*
 * Seals single settings values with AES in CBC mode and opens them again. seal pads the UTF-8
 * text, encrypts it under a fresh IV and returns the marker followed by the Base64 of IV and
 * ciphertext; open checks and splits these parts. read and write apply this to a QSettings entry,
 * under a key derived once per process from the machine key. The marker tells sealed values from
 * clear ones, which lets read accept both and sealPlainValues convert the clear ones.
 */
#include "core/storedsecrets.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>

#include "core/aescbc.h"
#include "core/settingskeys.h"
#include "core/storedcredentials.h"
#include "core/userauth.h"

namespace {

// Not "@": QSettings reserves it for its own variant notation.
const QString Marker = QStringLiteral("kavro-sealed:");
constexpr int Block = 16;

// Each added byte holds the number of bytes added: 5 bytes of data get eleven bytes of value 11,
// and 16 bytes get a whole extra block, so the last byte is a pad count in every case.
QByteArray padToBlocks(const QByteArray &data)
{
    const int pad = Block - data.size() % Block;
    return data + QByteArray(pad, char(pad));
}

bool unpad(QByteArray *data)
{
    if (data->isEmpty())
        return false;
    const int pad = uchar(data->back());
    if (pad < 1 || pad > Block || pad > data->size())
        return false;
    // With a last byte of 3, the last three bytes must all be 3; a mismatch means a wrong key or
    // damaged data.
    for (int i = data->size() - pad; i < data->size(); ++i) {
        if (uchar(data->at(i)) != pad)
            return false;
    }
    data->chop(pad);
    return true;
}

QByteArray crypt(const QByteArray &input, const QByteArray &key, const QByteArray &iv, bool encrypt)
{
    AesCbc cipher;
    const auto *k = reinterpret_cast<const uchar *>(key.constData());
    const auto *v = reinterpret_cast<const uchar *>(iv.constData());
    if (encrypt)
        cipher.setEncryptKey(k, v);
    else
        cipher.setDecryptKey(k, v);
    QByteArray output(input.size(), '\0');
    const auto *in = reinterpret_cast<const uchar *>(input.constData());
    auto *out = reinterpret_cast<uchar *>(output.data());
    if (encrypt)
        cipher.encrypt(in, out, input.size() / Block);
    else
        cipher.decrypt(in, out, input.size() / Block);
    return output;
}

QByteArray randomIv()
{
    QByteArray iv(Block, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(iv.data()), Block / 4);
    return iv;
}

QStringList secretKeys(QSettings *store)
{
    QStringList keys = {
            Key::MainDefaultPassword, Key::MainLastDownloadPassword, Key::ConnectionProxyPassword};
    for (int n = 1; store->contains(Key::FeedSource.arg(n)); ++n)
        keys << Key::FeedPassword.arg(n);
    return keys;
}

} // namespace

QByteArray StoredSecrets::processKey()
{
    static const QByteArray key = StoredCredentials::cipherKey(UserAuth::computeMachineKey());
    return key;
}

QString StoredSecrets::seal(const QString &plain, const QByteArray &cipherKey)
{
    const QByteArray iv = randomIv();
    const QByteArray sealed = iv + crypt(padToBlocks(plain.toUtf8()), cipherKey, iv, true);
    return Marker + QString::fromLatin1(sealed.toBase64());
}

bool StoredSecrets::open(const QString &stored, const QByteArray &cipherKey, QString *plain)
{
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(Marker.size()).toLatin1());
    // Even an empty text seals to 32 bytes, one block of IV and one of padding, so anything
    // shorter cannot come from seal. On failure *plain keeps its earlier value.
    if (!isSealed(stored) || sealed.size() < 2 * Block || sealed.size() % Block != 0)
        return false;
    QByteArray data = crypt(sealed.mid(Block), cipherKey, sealed.left(Block), false);
    if (!unpad(&data))
        return false;
    *plain = QString::fromUtf8(data);
    return true;
}

bool StoredSecrets::isSealed(const QString &stored)
{
    return stored.startsWith(Marker);
}

QString StoredSecrets::read(QSettings *store, const QString &key, const QString &defaultValue)
{
    const QVariant value = store->value(key);
    // An entry that was never stored differs from one stored empty in clear: the first gives the
    // default, the second an empty string.
    if (!value.isValid())
        return defaultValue;
    const QString stored = value.toString();
    if (!isSealed(stored))
        return stored;
    QString plain;
    if (open(stored, processKey(), &plain))
        return plain;
    qDebug("The stored %s does not open on this machine", qPrintable(key));
    return defaultValue;
}

void StoredSecrets::write(QSettings *store, const QString &key, const QString &value)
{
    store->setValue(key, seal(value, processKey()));
}

void StoredSecrets::sealPlainValues(QSettings *store)
{
    for (const QString &key : secretKeys(store)) {
        const QVariant value = store->value(key);
        // Skipping sealed values makes a second run change nothing; sealing one twice would make
        // read return the inner sealed text as the password.
        if (value.isValid() && !isSealed(value.toString()))
            write(store, key, value.toString());
    }
}
