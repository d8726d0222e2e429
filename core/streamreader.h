#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QDate>
#include <QString>
#include <QtEndian>

// Reads big-endian data-stream fields straight from bytes held in memory, with QDataStream's
// own results for damaged input: a short read takes what was left and gives zero or an empty
// value, an odd string length gives a null string; the first failure is the status kept, and
// reading goes on after it as the stream's does. The stream's device layers cost more than
// the fields themselves.
class StreamReader
{
public:
    explicit StreamReader(const QByteArray &bytes, int version = QDataStream::Qt_5_0);

    QDataStream::Status status() const { return m_status; }
    // As QDataStream::setStatus: only the first failure counts.
    void setStatus(QDataStream::Status status);
    int version() const { return m_version; }
    void setVersion(int version) { m_version = version; }
    bool atEnd() const { return m_at == m_end; }
    void rewind() { m_at = m_begin; }

    template<typename T>
    T number()
    {
        const char *from = take(sizeof(T));
        return from ? qFromBigEndian<T>(from) : T(0);
    }
    bool boolean() { return number<qint8>() != 0; }
    double real();
    QString string();
    QByteArray bytes();
    // The date as QDataStream reads it; a day no date can hold reads as a null date.
    QDate date();
    bool raw(char *out, int size);

private:
    static constexpr quint32 NullLength = 0xffffffffu;

    const char *take(quint32 size);

    const char *m_begin;
    const char *m_at;
    const char *m_end;
    int m_version;
    QDataStream::Status m_status = QDataStream::Ok;
};
