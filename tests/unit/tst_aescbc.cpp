/*
 * Checks AesCbc in both directions against fixed AES-256 vectors of four blocks, then checks how
 * it treats the IV. run() is the path all data takes, with the block count worked out from the
 * buffer size. The tests rest on the chaining: a call starts again from the IV set with the key,
 * and a key set without one after clearIv() works from zeros.
 */
#include <QtTest>

#include "core/aescbc.h"

namespace {

const QByteArray nistKey
        = QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const QByteArray nistIv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
const QByteArray nistPlain
        = QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const QByteArray nistCipher
        = QByteArray::fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                              "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");

const uchar *bytes(const QByteArray &data)
{
    return reinterpret_cast<const uchar *>(data.constData());
}

// The input must be a whole number of 16-byte blocks: 64 bytes run as four, while a remainder
// would not be processed and stay zero in the result.
QByteArray run(AesCbc &aes, const QByteArray &in, bool encrypting)
{
    QByteArray out(in.size(), '\0');
    auto *dst = reinterpret_cast<uchar *>(out.data());
    if (encrypting)
        aes.encrypt(bytes(in), dst, in.size() / 16);
    else
        aes.decrypt(bytes(in), dst, in.size() / 16);
    return out;
}

} // namespace

class TestAesCbc : public QObject
{
    Q_OBJECT

private slots:
    void knownAnswers();
    void everyCallRestartsFromTheIv();
    void zeroIvUnlessGiven();
};

void TestAesCbc::knownAnswers()
{
    AesCbc enc;
    enc.clearIv();
    enc.setKeyBits(256);
    enc.setEncryptKey(bytes(nistKey), bytes(nistIv));
    QCOMPARE(run(enc, nistPlain, true).toHex(), nistCipher.toHex());

    AesCbc dec;
    dec.clearIv();
    dec.setKeyBits(256);
    dec.setDecryptKey(bytes(nistKey), bytes(nistIv));
    QCOMPARE(run(dec, nistCipher, false).toHex(), nistPlain.toHex());
}

void TestAesCbc::everyCallRestartsFromTheIv()
{
    AesCbc aes;
    aes.clearIv();
    // The key size is not set here, yet the result must match the 256-bit vector, so 256 bits have
    // to be the default.
    aes.setEncryptKey(bytes(nistKey), bytes(nistIv));
    const QByteArray first = run(aes, nistPlain.left(32), true);
    QCOMPARE(run(aes, nistPlain.left(32), true), first);
    QCOMPARE(first.toHex(), nistCipher.left(32).toHex());

    // A second call over the next blocks starts a fresh chain, not the continued one.
    const QByteArray second = run(aes, nistPlain.mid(32), true);
    QVERIFY(second != nistCipher.mid(32));
    // One block alone gives the same bytes as the head of the two-block call, so earlier calls and
    // the length leave no trace.
    QCOMPARE(run(aes, nistPlain.mid(32, 16), true), second.left(16));
}

void TestAesCbc::zeroIvUnlessGiven()
{
    AesCbc keyed;
    keyed.clearIv();
    keyed.setEncryptKey(bytes(nistKey), bytes(nistIv));
    AesCbc zero;
    zero.clearIv();
    zero.setEncryptKey(bytes(nistKey));
    // With a zero IV the first block is the plain block encrypted on its own; XOR-ing the IV
    // into the plain block by hand must then give the keyed cipher's first block.
    QByteArray block = nistPlain.left(16);
    for (int i = 0; i < 16; ++i)
        block[i] = char(block[i] ^ nistIv[i]);
    QCOMPARE(run(zero, block, true), run(keyed, nistPlain.left(16), true));

    AesCbc dec;
    dec.clearIv();
    dec.setDecryptKey(bytes(nistKey));
    QCOMPARE(run(dec, run(zero, nistPlain, true), false), nistPlain);
}

QTEST_MAIN(TestAesCbc)
#include "tst_aescbc.moc"
