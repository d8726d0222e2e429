// Apart from the rest of Tools: the message wrapping draws these, and the fake service links it.
#include "core/tools.h"

#include <cstdlib>

// The ranges were laid out for a 15-bit rand(); scaling the draw down keeps them exact whatever
// RAND_MAX the C library has.
int Tools::randomInt(int low, int high)
{
    const int r
            = static_cast<int>(static_cast<qint64>(std::rand()) * 32768 / (qint64(RAND_MAX) + 1));
    return low + static_cast<int>(r / 32768.0 * (high - low));
}

int Tools::randomNonDigitByte()
{
    int value;
    do {
        value = randomInt(1, 255);
    } while (value >= '0' && value <= '9');
    return value;
}

QString Tools::randomLetters()
{
    static const char letters[] = "QwErTyUiOpAsDfGhJkLzXcVbNmqWeRtYuIoPaSdFgHjKlZxCvBnM";
    static_assert(sizeof(letters) == 53, "52 letters");
    const int length = randomInt(12, 35);
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(letters[randomInt(0, 52)]);
    return text;
}
