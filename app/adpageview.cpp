#include "app/adpageview.h"

#include <QImage>
#include <QTextDocument>

AdPageView::AdPageView(QWidget *parent)
    : QTextBrowser(parent)
{
    setStyleSheet(QStringLiteral("border: 0;"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setOpenLinks(false);
}

// The answer must never be empty: on an empty one the document reads the name as a file itself,
// and the picture's painter loads it directly. A blank picture and an empty text are read from
// nowhere.
QVariant AdPageView::loadResource(int type, const QUrl &name)
{
    Q_UNUSED(name)
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    return QStringLiteral("");
}
