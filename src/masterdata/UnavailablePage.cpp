#include "masterdata/UnavailablePage.h"

#include <QLabel>
#include <QVBoxLayout>

UnavailablePage::UnavailablePage(TfrmDatabase& form, const QString& what, QWidget* parent)
    : DatabasePage(form, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(message(what), this);
    label->setObjectName(QStringLiteral("lbNotAvailable"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
}

QString UnavailablePage::message(const QString& what)
{
    return what + QStringLiteral(" is not available in this version yet.");
}
