/*
 * Builds a yes/no dialog from two stacked areas, the message and the button row. Yes accepts and
 * No rejects, so the answer is the dialog's result; Escape or closing the window counts as No. The
 * check box exists only when remembering is allowed; otherwise m_remember stays null and
 * rememberAnswer gives false.
 */
#include "widgets/questiondialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/tools.h"
#include "widgets/screenfit.h"

QuestionDialog::QuestionDialog(const QString &title,
                               const QString &text,
                               bool warning,
                               bool allowRemember,
                               bool noByDefault,
                               QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                      | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(title);
    setWindowIcon(
            QIcon(warning ? QStringLiteral(":/Kavro/warning") : QStringLiteral(":/Kavro/icon")));
    auto *layout = new QVBoxLayout(this);
    // Without margins or spacing the white message area reaches the window's edges and meets the
    // button row.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildMessage(text, warning));
    layout->addWidget(buildButtons(allowRemember, noByDefault));
    // The minimum is set before adjustSize, so the size that gives is no narrower; both come after
    // the areas are added, since the size follows from them.
    setMinimumWidth(ScreenFit::titleWidth(this));
    adjustSize();
}

bool QuestionDialog::rememberAnswer() const
{
    return m_remember && m_remember->isChecked();
}

QWidget *QuestionDialog::buildMessage(const QString &text, bool warning)
{
    auto *area = new QWidget(this);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, Qt::white);
    area->setPalette(palette);
    // A plain child widget paints no background of its own, so the palette's white shows only with
    // this on.
    area->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 15, 15);
    layout->setSpacing(0);
    auto *icon = new QLabel(area);
    icon->setFixedSize(76, 76);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QPixmap(warning ? QStringLiteral(":/Kavro/warning")
                                    : QStringLiteral(":/Kavro/question_big")));
    auto *label = new QLabel(text, area);
    label->setObjectName(QStringLiteral("text"));
    // A label that opens links itself doesn't emit linkActivated, and the handler connected below
    // would not run.
    label->setOpenExternalLinks(false);
    connect(label, &QLabel::linkActivated, &openPaymentsLink);
    layout->addWidget(icon);
    layout->addWidget(label);
    return area;
}

QWidget *QuestionDialog::buildButtons(bool allowRemember, bool noByDefault)
{
    auto *area = new QWidget(this);
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(area);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(10);
    if (allowRemember) {
        m_remember = new QCheckBox(Tools::tr("Don't ask again"), area);
        layout->addWidget(m_remember);
    }
    // Takes up the spare width, which keeps the buttons at the right with or without the check
    // box.
    layout->addStretch();
    auto *yes = new QPushButton(Tools::tr("&Yes"), area);
    auto *no = new QPushButton(Tools::tr("&No"), area);
    // The dialog gives the default button the first focus, so Return answers with it.
    (noByDefault ? no : yes)->setDefault(true);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(yes);
    layout->addWidget(no);
    return area;
}
