/*
 * Opens a style text for editing and tries it on a live chart while the user types. Each change of
 * the text runs validateChartStyle, which writes its verdict beside the buttons and hands a valid
 * text to showStyle. Save and Cancel only end the dialog as accepted or rejected; storing the text
 * or putting an earlier style back on the chart is not done here.
 */
#include "dialogs/chartstyleeditor.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/performancechart.h"

// The target is kept as a plain pointer, so the chart must outlive the dialog.
ChartStyleEditor::ChartStyleEditor(PerformanceChart *target, const QString &text)
    : QDialog(nullptr, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_target(target)
    , m_edit(new QPlainTextEdit(text))
    , m_status(new QLabel)
{
    setWindowTitle(QCoreApplication::translate("Settings", "Edit chart style"));
    setWindowIcon(QIcon(QStringLiteral(":/Kavro/edit")));
    m_edit->setObjectName(QStringLiteral("styleEdit"));
    m_status->setObjectName(QStringLiteral("styleStatus"));
    auto *save = new QPushButton(QCoreApplication::translate("Settings", "Save"));
    auto *cancel = new QPushButton(QCoreApplication::translate("Settings", "Cancel"));
    save->setObjectName(QStringLiteral("save"));
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_status);
    for (QPushButton *button : {save, cancel}) {
        button->setStyleSheet(QStringLiteral("padding: 6px 10px;"));
        row->addWidget(button);
    }
    // The widgets were created without a parent; the dialog's layout makes them its children,
    // which also settles who deletes them.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addLayout(row);
    resize(600, 300);
    // Connected after the edit got its text, so the opening text is not validated: the status
    // stays empty and the chart untouched until the first change.
    connect(m_edit, &QPlainTextEdit::textChanged, this, &ChartStyleEditor::validateChartStyle);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ChartStyleEditor::showStyle(PerformanceChart *chart, const QString &text)
{
    chart->setStyle(text);
    // Invalidating also drops cached scene layers, which a plain viewport update would leave as
    // they were.
    chart->scene()->invalidate();
    chart->viewport()->update();
}

void ChartStyleEditor::validateChartStyle()
{
    const QString text = m_edit->toPlainText();
    if (PerformanceChart::isValidStyle(text)) {
        m_status->setText(QCoreApplication::translate("Settings", "Valid style"));
        m_status->setStyleSheet(QStringLiteral("color: green;"));
        showStyle(m_target, text);
    } else {
        // The chart is not touched here and keeps the last style that validated.
        m_status->setText(QCoreApplication::translate("Settings", "Invalid style"));
        m_status->setStyleSheet(QStringLiteral("color: red;"));
    }
}
