#include "widgets/picturedecoderprocess.h"

// Started by the program for each picture from outside, beside which it is installed.
int main()
{
    return PictureDecoderProcess::run();
}
