#include "masterdata/UnavailablePage.h"

#include <QLabel>
#include <QTabWidget>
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

PartsPage::PartsPage(TfrmDatabase& form, QWidget* parent) : UnavailablePage(form, QStringLiteral("The parts catalogue"), parent)
{
    pcPart = new QTabWidget(this);
    pcPart->setObjectName(QStringLiteral("pcPart"));
    const auto sub = [this](const char* name, const QString& caption) {
        auto* w = new QWidget(pcPart);
        w->setObjectName(QString::fromLatin1(name));
        pcPart->addTab(w, caption);
        return w;
    };
    TabSearch = sub("TabSearch", QStringLiteral("Browse Parts"));
    TabEdit = sub("TabEdit", QStringLiteral("Edit Part"));
    tsPartNew = sub("tsPartNew", QStringLiteral("New Part"));
    layout()->addWidget(pcPart);
}
