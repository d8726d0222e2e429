/*
 * Prepares the key and IV of a transfer from the task's hashcode, then leaves the connection to
 * the subclass. start() is the way in: it checks the task and the hashcode's numbers, fills m_key
 * and m_iv, and calls Connect(). If a check fails it emits error() and does not connect.
 */
#include "core/abstractprovider.h"

#include <cstring>

#include <QDebug>
#include <QIODevice>
#include <QMetaType>
#include <QRegularExpression>

#include "core/constants.h"
#include "core/fileserverentry.h"
#include "core/hashcode.h"
#include "core/task.h"

AbstractProvider::AbstractProvider(Task *task, QObject *parent)
    : QObject(parent)
    , m_encrypted(task != nullptr)
    , m_task(task)
{
    m_cipher.clearIv();
    if (m_encrypted)
        m_cipher.setKeyBits(256);
}

AbstractProvider::~AbstractProvider()
{
    // The file belongs to the provider, so a subclass that deletes it earlier must set m_file to
    // null.
    delete m_file;
}

void AbstractProvider::registerMetaTypes()
{
    qRegisterMetaType<AbstractProvider::Error>("AbstractProvider::Error");
}

QString AbstractProvider::pathDigits() const
{
    QString digits = m_task->hashcode()->path();
    digits.remove(QRegularExpression(QStringLiteral("\\D")));
    // Nine digits always fit an int: the path "ab12/3456789012" gives 456789012.
    return digits.right(9);
}

bool AbstractProvider::isKeyCorrect()
{
    const Hashcode *hashcode = m_task->hashcode();
    const QString digits = pathDigits();
    if (digits.isEmpty()) {
        qWarning() << "Path modifier is empty!" << hashcode->toString();
        return false;
    }
    const int pathNumber = digits.toInt();
    // A path whose last digits are all zeros fails here.
    if (pathNumber > 0 && hashcode->hashModifier() > 0)
        return true;
    qWarning() << "Modifiers not greater than 0!" << pathNumber << hashcode->hashModifier()
               << hashcode->toString();
    return false;
}

void AbstractProvider::deriveLegacyKey(int pathNumber, int hashModifier)
{
    for (quint32 i = 0; i < sizeof m_key; ++i)
        m_key[i] = Transfer::legacyKeyByte(quint32(pathNumber), quint32(hashModifier), i);
}

void AbstractProvider::start()
{
    if (!m_task || m_task->id() == 0) {
        emit error(ConnectionError);
        return;
    }
    const Hashcode *hashcode = m_task->hashcode();
    if (m_encrypted && !m_keyReady) {
        if (!isKeyCorrect()) {
            emit error(UnknownError);
            return;
        }
        // A derived key is not marked ready, so each start() derives it again; a copied key is
        // kept.
        if (hashcode->version() < 'd') {
            deriveLegacyKey(pathDigits().toInt(), hashcode->hashModifier());
            std::memset(m_iv, 0, sizeof m_iv);
        } else {
            std::memcpy(m_key, hashcode->key(), sizeof m_key);
            std::memcpy(m_iv, hashcode->iv(), sizeof m_iv);
            m_keyReady = true;
        }
    }
    Connect(hashcode->server());
}

void AbstractProvider::requestStop()
{
    m_stopRequested = true;
}
