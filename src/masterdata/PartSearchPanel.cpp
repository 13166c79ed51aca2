#include "masterdata/PartSearchPanel.h"

#include "data/Query.h"
#include "data/WriteStyles.h"
#include "masterdata/LookupBox.h"
#include "masterdata/TfrmDatabase.h"
#include "platform/ErrorHandling.h"
#include "platform/UpperCaseInput.h"
#include "shared/TDataModuleData.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolBar>

namespace {

QLabel* labelFor(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

using LookupBox::keyOf;
using LookupBox::setKey;

bool inside(const QWidget* w, const QWidget* area)
{
    return w && (w == area || area->isAncestorOf(w));
}

}

PartSearchPanel::PartSearchPanel(TfrmDatabase& form, const QString& suffix, QWidget* parent)
    : QWidget(parent), m_form(form)
{
    const auto name = [&](const char* base, const char* tail = "") {
        return QString::fromLatin1(base) + suffix + QString::fromLatin1(tail);
    };
    auto* panel = new QHBoxLayout(this);
    auto* boxes = new QGridLayout;
    edCatalogue = new QLineEdit(this);
    edCatalogue->setObjectName(name("edCatalogue"));
    edCatalogue->setValidator(new UpperCaseInput(edCatalogue));
    edDescription = new QLineEdit(this);
    edDescription->setObjectName(name("edDescription"));
    edDescription->setToolTip(QStringLiteral("Description MUST contain ALL the text entered here"));
    edDescription_OR = new QLineEdit(this);
    edDescription_OR->setObjectName(name("edDescription", "_OR"));
    edDescription_OR->setToolTip(QStringLiteral("Description MUST contain AT LEAST ONE of the texts entered here"));
    dbluManWide = new QComboBox(this);
    dbluManWide->setObjectName(name("dbluManWide"));
    dbluManWide->setMaxVisibleItems(20);
    dbluManSub = new QComboBox(this);
    dbluManSub->setObjectName(name("dbluManSub"));
    QLabel* rangeLabel = labelFor(QStringLiteral("&Man Range:"), dbluManSub);
    // The range condition is not offered.
    for (QWidget* w : {static_cast<QWidget*>(dbluManSub), static_cast<QWidget*>(rangeLabel)}) {
        w->setVisible(false);
        w->setEnabled(false);
    }
    boxes->addWidget(labelFor(QStringLiteral("&Code:"), edCatalogue), 0, 0);
    boxes->addWidget(edCatalogue, 0, 1);
    boxes->addWidget(labelFor(QStringLiteral("&Desc Has:"), edDescription), 0, 2);
    boxes->addWidget(edDescription, 0, 3);
    boxes->addWidget(labelFor(QStringLiteral("&OR"), edDescription_OR), 0, 4);
    boxes->addWidget(edDescription_OR, 0, 5);
    boxes->addWidget(labelFor(QStringLiteral("Man &Group:"), dbluManWide), 1, 0);
    boxes->addWidget(dbluManWide, 1, 1);
    boxes->addWidget(rangeLabel, 1, 2);
    boxes->addWidget(dbluManSub, 1, 3);
    rgCat = new QGroupBox(QStringLiteral("Code &No: Search:"), this);
    rgCat->setObjectName(name("rgCat"));
    auto* cat = new QHBoxLayout(rgCat);
    rbStartsWith = new QRadioButton(QStringLiteral("Starts with"), rgCat);
    rbContains = new QRadioButton(QStringLiteral("Contains"), rgCat);
    rbStartsWith->setChecked(true);
    cat->addWidget(rbStartsWith);
    cat->addWidget(rbContains);
    boxes->addWidget(rgCat, 1, 4, 1, 2);
    panel->addLayout(boxes, 1);

    toolBar = new QToolBar(this);
    toolBar->setOrientation(Qt::Vertical);
    ActionSearch = toolBar->addAction(QStringLiteral("&Search"));
    connect(ActionSearch, &QAction::triggered, this, guarded([this] { btnSearchPartClick(); }));
    ActionClear = toolBar->addAction(QStringLiteral("C&lear"));
    connect(ActionClear, &QAction::triggered, this, guarded([this] { btnAutoClearClick(); }));
    panel->addWidget(toolBar);

    connect(edCatalogue, &QLineEdit::textChanged, this, guarded([this] { edCatalogueChange(); }));
    // Qt reports a choice made with the mouse and one made with the keys alike.
    connect(dbluManWide, &QComboBox::activated, this, guarded([this] { dbluManWideCloseUp(); }));
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { focusChanged(old, now); });
    for (QWidget* w : {static_cast<QWidget*>(edCatalogue), static_cast<QWidget*>(edDescription),
                       static_cast<QWidget*>(edDescription_OR), static_cast<QWidget*>(dbluManWide)})
        w->installEventFilter(this);
}

QList<GridColumn> PartSearchPanel::partColumns()
{
    return {GridColumn{QStringLiteral("MANDESC"), 80, QStringLiteral("Man")},
            GridColumn{QStringLiteral("CATALOGUE"), 110, QStringLiteral("Code")},
            GridColumn{QStringLiteral("DESCRIPTION"), 260, QStringLiteral("Description")},
            GridColumn{QStringLiteral("NET2"), 70, QStringLiteral("Trade")},
            GridColumn{QStringLiteral("PDISC"), 50, QStringLiteral("Disc%")},
            GridColumn{QStringLiteral("CARTONCOST"), 70, QStringLiteral("Cost")},
            GridColumn{QStringLiteral("FIT1"), 50, QStringLiteral("Time")}};
}

void PartSearchPanel::fillManufacturers()
{
    if (m_form.LookupData)
        LookupBox::fill(dbluManWide, m_form.LookupData->qryManWide, QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"));
}

void PartSearchPanel::btnSearchPartClick()
{
    if (!m_form.PartSearchActive || !m_form.LookupData || !m_form.LookupData->dbData.connected())
        return;
    const QString manufacturer = keyOf(dbluManWide).isValid() ? dbluManWide->currentText() : QString();
    const QString range = keyOf(dbluManSub).isValid() ? dbluManSub->currentText() : QString();
    if (edCatalogue->text().isEmpty() && edDescription->text().isEmpty() && edDescription_OR->text().isEmpty()
        && manufacturer.isEmpty() && range.isEmpty())
        return;
    TDataModuleData& data = *m_form.LookupData;
    // A part edit not yet written would be lost when the list is read again; a refused one is
    // shown and the search does not run.
    if (data.qryPart.active())
        postAndApply(data.qryPart);
    if (!manufacturer.isEmpty())
        data.qryManWide.locate(QStringLiteral("CODE"), {keyOf(dbluManWide)});
    if (!range.isEmpty() && data.qryManSub.active())
        data.qryManSub.locate(QStringLiteral("SUBCODE"), {keyOf(dbluManSub)});
    data.SearchParts(edCatalogue->text(), edDescription->text(), rbStartsWith->isChecked() ? 0 : 1, range,
                     manufacturer, edDescription_OR->text());
}

void PartSearchPanel::btnAutoClearClick()
{
    setKey(dbluManSub, {});
    setKey(dbluManWide, {});
    edCatalogue->clear();
    edDescription->clear();
    edDescription_OR->clear();
}

void PartSearchPanel::edCatalogueChange()
{
    if (!edCatalogue->text().isEmpty() && edDescription->text().isEmpty() && edDescription_OR->text().isEmpty()
        && rbStartsWith->isChecked())
        m_form.doAutoSearch(edCatalogue);
}

void PartSearchPanel::dbluManWideCloseUp()
{
    setKey(dbluManSub, {});
    if (edDescription->text().isEmpty() && edDescription_OR->text().isEmpty() && rbStartsWith->isChecked())
        m_form.doAutoSearch(dbluManWide);
}

void PartSearchPanel::focusChanged(QWidget* old, QWidget* now)
{
    // Searches run only while the panel holds the focus or its page has just been entered.
    if (inside(now, this) && !inside(old, this))
        m_form.PartSearchActive = true;
    else if (inside(old, this) && !inside(now, this))
        m_form.PartSearchActive = false;
}

bool PartSearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Alt with a letter is a command of the window; it types nothing into a box, nor picks a list
    // entry by its first letter.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->modifiers() == Qt::AltModifier)
        return true;
    if (event->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
        return QWidget::eventFilter(watched, event);
    if (watched == dbluManWide) {
        setKey(dbluManSub, {});
        setKey(dbluManWide, {});
        runGuarded([this] { m_form.doAutoSearch(dbluManWide); });
    } else {
        static_cast<QLineEdit*>(watched)->clear();
    }
    return true;
}
