#include "masterdata/PartSearchPanel.h"

#include "data/Query.h"
#include "data/WriteStyles.h"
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
#include <QSignalBlocker>
#include <QToolBar>

namespace {

QLabel* labelFor(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

// The key the box shows; null for its empty first entry.
QVariant keyOf(const QComboBox* box)
{
    return box->currentIndex() > 0 ? box->currentData() : QVariant();
}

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
    auto* rgCat = new QGroupBox(QStringLiteral("Code &No: Search:"), this);
    rgCat->setObjectName(name("rgCat"));
    auto* cat = new QHBoxLayout(rgCat);
    rbStartsWith = new QRadioButton(QStringLiteral("Starts with"), rgCat);
    rbContains = new QRadioButton(QStringLiteral("Contains"), rgCat);
    rbStartsWith->setChecked(true);
    cat->addWidget(rbStartsWith);
    cat->addWidget(rbContains);
    boxes->addWidget(rgCat, 1, 4, 1, 2);
    panel->addLayout(boxes, 1);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("atb") + suffix);
    bar->setOrientation(Qt::Vertical);
    ActionSearch = bar->addAction(QStringLiteral("&Search"));
    connect(ActionSearch, &QAction::triggered, this, guarded([this] { btnSearchPartClick(); }));
    ActionClear = bar->addAction(QStringLiteral("C&lear"));
    connect(ActionClear, &QAction::triggered, this, guarded([this] { btnAutoClearClick(); }));
    panel->addWidget(bar);

    connect(edCatalogue, &QLineEdit::textChanged, this, guarded([this] { edCatalogueChange(); }));
    // Qt reports a choice made with the mouse and one made with the keys alike.
    connect(dbluManWide, &QComboBox::activated, this, guarded([this] { dbluManWideCloseUp(); }));
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { focusChanged(old, now); });
    for (QWidget* w : {static_cast<QWidget*>(edCatalogue), static_cast<QWidget*>(edDescription),
                       static_cast<QWidget*>(edDescription_OR), static_cast<QWidget*>(dbluManWide)})
        w->installEventFilter(this);
}

void PartSearchPanel::fillManufacturers()
{
    if (!m_form.LookupData)
        return;
    const Query& list = m_form.LookupData->qryManWide;
    const QVariant chosen = keyOf(dbluManWide);
    const QSignalBlocker blocked(dbluManWide);
    dbluManWide->clear();
    dbluManWide->addItem(QString());
    if (list.active()) {
        const QStringList names = list.fieldNames();
        const int code = int(names.indexOf(QStringLiteral("CODE")));
        const int description = int(names.indexOf(QStringLiteral("DESCRIPTION")));
        for (int row = 0; row < list.recordCount(); ++row)
            dbluManWide->addItem(list.value(row, description).toString(), list.value(row, code));
    }
    dbluManWide->setCurrentIndex(chosen.isValid() ? std::max(0, dbluManWide->findData(chosen)) : 0);
}

void PartSearchPanel::btnSearchPartClick()
{
    if (!m_form.PartSearchActive || !m_form.LookupData || !m_form.LookupData->dbData.connected())
        return;
    const QString manufacturer = dbluManWide->currentIndex() > 0 ? dbluManWide->currentText() : QString();
    if (edCatalogue->text().isEmpty() && edDescription->text().isEmpty() && edDescription_OR->text().isEmpty()
        && manufacturer.isEmpty())
        return;
    TDataModuleData& data = *m_form.LookupData;
    // A part edit of the Parts page not yet written would be lost when the list is read again.
    if (data.qryPart.active())
        postAndApply(data.qryPart);
    if (!manufacturer.isEmpty())
        data.qryManWide.locate(QStringLiteral("CODE"), {keyOf(dbluManWide)});
    data.SearchParts(edCatalogue->text(), edDescription->text(), rbStartsWith->isChecked() ? 0 : 1, QString(),
                     manufacturer, edDescription_OR->text());
}

void PartSearchPanel::btnAutoClearClick()
{
    dbluManSub->setCurrentIndex(0);
    dbluManWide->setCurrentIndex(0);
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
    dbluManSub->setCurrentIndex(0);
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
        dbluManSub->setCurrentIndex(0);
        dbluManWide->setCurrentIndex(0);
        runGuarded([this] { m_form.doAutoSearch(dbluManWide); });
    } else {
        static_cast<QLineEdit*>(watched)->clear();
    }
    return true;
}
