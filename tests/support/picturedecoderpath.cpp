// Tests run from folders of their own, where no decoder lies beside them: each points the
// program's picture decoder at the one the build made.
#include <QCoreApplication>

#include "widgets/picturedecoder.h"

namespace {

void pointAtBuiltDecoder()
{
    PictureDecoder::setProgram(QStringLiteral(KAVRO_PICTURE_DECODER_PATH));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(pointAtBuiltDecoder)
