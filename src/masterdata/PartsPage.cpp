#include "masterdata/PartsPage.h"

#include "data/DataBinders.h"
#include "data/DbGrid.h"
#include "data/Money.h"
#include "data/Query.h"
#include "data/SessionState.h"
#include "data/StoredProc.h"
#include "data/WriteStyles.h"
#include "masterdata/DbNavigator.h"
#include "masterdata/LookupBox.h"
#include "masterdata/PageControls.h"
#include "masterdata/PartSearchPanel.h"
#include "masterdata/PendingChanges.h"
#include "masterdata/SupplierColumns.h"
#include "masterdata/TfrmDatabase.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"
#include "platform/InputError.h"
#include "platform/UpperCaseInput.h"
#include "shared/PartCost.h"
#include "shared/TDataModuleData.h"
#include "shared/TKelmDigitEdit.h"
#include "shared/TKelmFloatEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const PartSearchPanel::Names PanelNames{"plPartSearch", "edCatalogue", "edDescription", "edDescription_OR",
                                        "dbluManWide",  "dbluManSub",  "rgCat",         "Code &No:",
                                        "atbDbPartSearch", "ActionDbPartSearch", "ActionDbPartClear"};

const QString Specials = QStringLiteral("Specials");

// The material and labour groups a part may name.
constexpr int LowestGroup = 1, HighestGroup = 10;

QString groupMessage(const QString& label)
{
    return QStringLiteral("%1 must be a whole number from %2 to %3.").arg(label).arg(LowestGroup).arg(HighestGroup);
}

// The group a text names; 0 when it names none.
int groupIn(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= LowestGroup && n <= HighestGroup ? n : 0;
}

void checkGroup(const QString& label, const QVariant& value)
{
    if (groupIn(value.toString()) == 0)
        throw AppError(groupMessage(label));
}

// A group typed in a box of its own: refused in the same words, with the box to correct.
int typedGroup(const QString& label, QLineEdit* box)
{
    const int n = groupIn(box->text());
    if (n == 0)
        throw InputError(box, groupMessage(label));
    return n;
}

using LookupBox::keyOf;
using LookupBox::setKey;
using PageControls::isEnter;
using PageControls::isRightPress;
using PageControls::labelFor;

// The short description of the manufacturer group with that code, read from the list by key
// rather than from its current row, which another panel may have moved.
QString shortDescOf(const Query& manWide, const QVariant& code)
{
    const QStringList names = manWide.fieldNames();
    const int codeAt = int(names.indexOf(QStringLiteral("CODE")));
    const int descAt = int(names.indexOf(QStringLiteral("SHORTDESC")));
    for (int row = 0; row < manWide.recordCount(); ++row)
        if (manWide.value(row, codeAt) == code)
            return manWide.value(row, descAt).toString();
    return {};
}

QLineEdit* upperCaseEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setValidator(new UpperCaseInput(e));
    return e;
}

QComboBox* lookupBox(QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

} // namespace

PartsPage::PartsPage(TfrmDatabase& form, QWidget* parent) : DatabasePage(form, parent)
{
    auto* layout = new QVBoxLayout(this);
    pcPart = new QTabWidget(this);
    pcPart->setObjectName(QStringLiteral("pcPart"));
    layout->addWidget(pcPart);

    ActionDbPartSearchHelp = form.helpAction("ActionDbPartSearchHelp", QStringLiteral("&Help"), HelpContext, this);
    TabSearch = createBrowse();
    TabEdit = createEdit();
    tsPartNew = createNew();
    pcPart->addTab(TabSearch, QStringLiteral("Browse Parts"));
    pcPart->addTab(TabEdit, QStringLiteral("Edit Part"));
    pcPart->addTab(tsPartNew, QStringLiteral("New Part"));
    m_shownSubPage = TabSearch;
    connect(pcPart, &QTabWidget::currentChanged, this, [this](int index) { runGuarded([&] { subPageChanged(index); }); });
    firstFocus = edCatalogue;
    ResetNewPart();
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->installEventFilter(this);
}

// --- building ---

QWidget* PartsPage::createBrowse()
{
    auto* page = new QWidget(pcPart);
    page->setObjectName(QStringLiteral("TabSearch"));
    auto* layout = new QVBoxLayout(page);
    dbGridPart = PageControls::hintedGrid(page, "dbGridPart", QStringLiteral("F2 to select"), PartSearchPanel::resultColumns());
    dbGridPart->setReadOnly(true);
    dbGridPart->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(dbGridPart, &QAbstractItemView::doubleClicked, this, guarded([this] { dbGridPartDblClick(); }));
    layout->addWidget(dbGridPart, 1);

    plPartSearch = new PartSearchPanel(m_form, PanelNames, page);
    plPartSearch->addToolAction(ActionDbPartSearchHelp);
    layout->addWidget(plPartSearch);
    edCatalogue = plPartSearch->edCatalogue;
    edDescription = plPartSearch->edDescription;
    edDescription_OR = plPartSearch->edDescription_OR;
    dbluManWide = plPartSearch->dbluManWide;
    return page;
}

QWidget* PartsPage::createEdit()
{
    auto* page = new QWidget(pcPart);
    page->setObjectName(QStringLiteral("TabEdit"));
    auto* layout = new QVBoxLayout(page);
    auto* plPartEdit = new QWidget(page);
    plPartEdit->setObjectName(QStringLiteral("plPartEdit"));
    auto* grid = new QGridLayout(plPartEdit);
    layout->addWidget(plPartEdit, 1);

    const auto edit = [&](const char* name, const QString& column) {
        auto* e = new QLineEdit(plPartEdit);
        e->setObjectName(QString::fromLatin1(name));
        m_binders << new LineEditBinder(e, nullptr, column);
        return e;
    };
    const auto lookup = [&](const QString& name, const QString& column, const QString& key, const QString& shown) {
        QComboBox* box = lookupBox(plPartEdit, name);
        m_binders << new LookupComboBinder(box, nullptr, column, nullptr, key, shown);
        return box;
    };
    auto* general = new QFormLayout;
    dbluManufacturerWide = lookup(QStringLiteral("dbluManufacturerWide"), QStringLiteral("MANUFACTURER"),
                                  QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"));
    general->addRow(labelFor(QStringLiteral("Man &Group:"), dbluManufacturerWide), dbluManufacturerWide);
    dbluManufacturerSub = lookup(QStringLiteral("dbluManufacturerSub"), QStringLiteral("RANGE"),
                                 QStringLiteral("SUBCODE"), QStringLiteral("DESCRIPTION"));
    dbluManufacturerSub->setVisible(false);
    dbluManufacturerSub->setEnabled(false);
    edPartManDesc = edit("edPartManDesc", QStringLiteral("MANDESC"));
    edPartManDesc->setVisible(false);
    QLineEdit* catalogue = edit("EditCatalogue", QStringLiteral("CATALOGUE"));
    catalogue->setValidator(new UpperCaseInput(catalogue));
    general->addRow(labelFor(QStringLiteral("&Code:"), catalogue), catalogue);
    QLineEdit* description = edit("EditDescription", QStringLiteral("DESCRIPTION"));
    general->addRow(labelFor(QStringLiteral("De&scription:"), description), description);
    general->addRow(QStringLiteral("Cost"), edit("EditNet2", QStringLiteral("NET2")));
    EditFit = edit("EditFit", QStringLiteral("FIT1"));
    general->addRow(QStringLiteral("Time1"), EditFit);
    general->addRow(QStringLiteral("Time2"), edit("EditFit2", QStringLiteral("FIT2")));
    general->addRow(QStringLiteral("Time3"), edit("EditFit3", QStringLiteral("FIT3")));
    QLineEdit* mat = edit("DBEdit48", QStringLiteral("MATTYPE"));
    general->addRow(labelFor(QStringLiteral("Mat &Group"), mat), mat);
    QLineEdit* lab = edit("DBEdit49", QStringLiteral("LABTYPE"));
    general->addRow(labelFor(QStringLiteral("&Lab/Time Group"), lab), lab);
    // A group is read as a group as soon as the box is left, as it is when the part is posted: one
    // range and one message, whatever more the column could hold.
    for (const auto& [box, label] : {std::pair{mat, QStringLiteral("Mat Group")}, std::pair{lab, QStringLiteral("Lab/Time Group")}})
        box->findChild<LineEditBinder*>()->setFigureCheck([label](QLineEdit* typed) { typedGroup(label, typed); });
    QLineEdit* tom = edit("EditTOM", QStringLiteral("TOM"));
    general->addRow(labelFor(QStringLiteral("M&easure"), tom), tom);
    grid->addLayout(general, 0, 0);

    static const char* const discountNames[] = {"EditPDisc", "Disc1",    "Disc2",    "Disc3",    "Disc4",   "Disc5",
                                                "DBEdit50",  "DBEdit51", "DBEdit52", "DBEdit53", "DBEdit54"};
    auto* trade = new QGridLayout;
    trade->addWidget(new QLabel(QStringLiteral("Discount"), plPartEdit), 0, 2);
    for (int i = 0; i < SupplierColumns::Rows; ++i) {
        QComboBox* box = lookup(i == 0 ? QStringLiteral("dbluSupDefault") : QStringLiteral("dbluSup%1").arg(i),
                                SupplierColumns::partSupplier(i), QStringLiteral("ID"), QStringLiteral("NAME"));
        trade->addWidget(labelFor(SupplierColumns::rowLabel(i), box), i + 1, 0);
        trade->addWidget(box, i + 1, 1);
        QLineEdit* discount = edit(discountNames[i], SupplierColumns::discount(i));
        discount->setAccessibleName(SupplierColumns::discountName(i));
        trade->addWidget(discount, i + 1, 2);
    }
    grid->addLayout(trade, 0, 1);

    auto* bar = new QHBoxLayout;
    DBNavPartEdit = new DbNavigator(DbNavigator::Prior | DbNavigator::Next | DbNavigator::Delete | DbNavigator::Edit
                                        | DbNavigator::Post | DbNavigator::Cancel | DbNavigator::Refresh,
                                    page);
    DBNavPartEdit->setObjectName(QStringLiteral("DBNavPartEdit"));
    DBNavPartEdit->setToolTip(QStringLiteral("F2 to Select"));
    DBNavPartEdit->beforeAction = [this](DbNavigator::Button b) { DBNavPartEditBeforeAction(b); };
    DBNavPartEdit->afterAction = [this](DbNavigator::Button b) { DBNavPartEditClick(b); };
    auto* atbDbPartEdit = new QToolBar(page);
    atbDbPartEdit->setObjectName(QStringLiteral("atbDbPartEdit"));
    atbDbPartEdit->addAction(ActionDbPartSearchHelp);
    bar->addWidget(DBNavPartEdit);
    bar->addStretch();
    bar->addWidget(atbDbPartEdit);
    layout->addLayout(bar);

    connect(dbluManufacturerWide, &QComboBox::activated, this, guarded([this] { dbluManufacturerWideCloseUp(); }));
    dbluManufacturerWide->installEventFilter(this);
    return page;
}

QWidget* PartsPage::createNew()
{
    auto* page = new QWidget(pcPart);
    page->setObjectName(QStringLiteral("tsPartNew"));
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    layout->addLayout(grid, 1);

    auto* general = new QFormLayout;
    edNewCatalogue = upperCaseEdit(page, "edNewCatalogue");
    general->addRow(labelFor(QStringLiteral("&Code:"), edNewCatalogue), edNewCatalogue);
    edNewDescription = new QLineEdit(page);
    edNewDescription->setObjectName(QStringLiteral("edNewDescription"));
    general->addRow(labelFor(QStringLiteral("De&scription:"), edNewDescription), edNewDescription);
    edNewMeasure = new QLineEdit(page);
    edNewMeasure->setObjectName(QStringLiteral("edNewMeasure"));
    general->addRow(labelFor(QStringLiteral("M&easure"), edNewMeasure), edNewMeasure);
    const auto floatEdit = [&](const char* name, const QString& label) {
        auto* e = new TKelmFloatEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        e->setAllowNegative(false);
        general->addRow(label, e);
        return e;
    };
    edNewCarton = floatEdit("edNewCarton", QStringLiteral("Cost"));
    edNewFit1 = floatEdit("edNewFit1", QStringLiteral("Time1"));
    edNewFit1->setToolTip(QStringLiteral("fitting time"));
    edNewFit2 = floatEdit("edNewFit2", QStringLiteral("Time2"));
    edNewFit3 = floatEdit("edNewFit3", QStringLiteral("Time3"));
    for (KelmEdit* time : {edNewFit1, edNewFit2, edNewFit3})
        time->setFigureRange(FigureRange::catalogueTime());
    const auto typeEdit = [&](const char* name, const QString& label) {
        auto* e = new TKelmDigitEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(2);
        general->addRow(labelFor(label, e), e);
        return e;
    };
    edNewMatType = typeEdit("edNewMatType", QStringLiteral("Mat Gro&up"));
    EdNewLabType = typeEdit("EdNewLabType", QStringLiteral("&Lab/Time Group"));
    dbluNewManWide = lookupBox(page, QStringLiteral("dbluNewManWide"));
    dbluNewManWide->setMaxVisibleItems(20);
    general->addRow(labelFor(QStringLiteral("Man &Group:"), dbluNewManWide), dbluNewManWide);
    dbluNewManRange = lookupBox(page, QStringLiteral("dbluNewManRange"));
    dbluNewManRange->setVisible(false);
    dbluNewManRange->setEnabled(false);
    grid->addLayout(general, 0, 0);

    auto* trade = new QGridLayout;
    trade->addWidget(new QLabel(QStringLiteral("Discount"), page), 0, 2);
    for (int i = 0; i < SupplierColumns::Rows; ++i) {
        QComboBox* box = lookupBox(page, i == 0 ? QStringLiteral("dbluNewSupDefault") : QStringLiteral("dbluNewSup%1").arg(i));
        auto* disc = new TKelmDigitEdit(page);
        disc->setObjectName(i == 0 ? QStringLiteral("edNewSupDiscDefault") : QStringLiteral("edNewSupDisc%1").arg(i));
        disc->setFigureRange(FigureRange::rate());
        disc->setAccessibleName(SupplierColumns::discountName(i));
        newSuppliers << box;
        newDiscounts << disc;
        trade->addWidget(labelFor(SupplierColumns::rowLabel(i), box), i + 1, 0);
        trade->addWidget(box, i + 1, 1);
        trade->addWidget(disc, i + 1, 2);
    }
    grid->addLayout(trade, 0, 1);

    auto* bar = new QHBoxLayout;
    cbReset = new QCheckBox(QStringLiteral("&ReSet Values for New Record after Post"), page);
    cbReset->setObjectName(QStringLiteral("cbReset"));
    cbReset->setChecked(true);
    auto* atbNewPart = new QToolBar(page);
    atbNewPart->setObjectName(QStringLiteral("atbNewPart"));
    ActionDbPartPost = PageControls::addCommand(atbNewPart, "ActionDbPartPost", QStringLiteral("&Post"), [this] { btnPostPartClick(); });
    atbNewPart->addAction(ActionDbPartSearchHelp);
    bar->addWidget(cbReset);
    bar->addStretch();
    bar->addWidget(atbNewPart);
    layout->addLayout(bar);
    dbluNewManWide->installEventFilter(this);
    return page;
}

// --- page steps ---

void PartsPage::pageShow()
{
    subPageShown(pcPart->currentWidget());
}

void PartsPage::pageEnter()
{
    m_form.PartSearchActive = true;
    if (!m_form.ensureLookupData())
        return;
    TDataModuleData& data = *m_form.LookupData;
    if (!m_bound) {
        dbGridPart->setQuery(&data.qryPart);
        DBNavPartEdit->setQuery(&data.qryPart);
        for (FieldBinder* b : m_binders) {
            b->setQuery(&data.qryPart);
            if (auto* lookup = qobject_cast<LookupComboBinder*>(b)) {
                const QString column = b->fieldName();
                lookup->setList(column == QLatin1String("MANUFACTURER") ? &data.qryManWide
                                : column == QLatin1String("RANGE")      ? &data.qryManSub
                                                                        : &data.qrySupplier);
            }
        }
        // Whatever posts a part, the cost and times are never negative and the groups are known ones;
        // the list shows the costs that the database figures from the prices.
        data.qryPart.beforePost = [this](Query& q) { clampAndCheck(q); };
        connect(&data.qryManWide, &Query::rowsReset, this, [this] { fillLists(); });
        connect(&data.qrySupplier, &Query::rowsReset, this, [this] { fillLists(); });
        // New Part's texts go into the part's columns: no more can be typed than they hold.
        for (const auto& [box, column] : {std::pair{edNewCatalogue, "CATALOGUE"}, std::pair{edNewDescription, "DESCRIPTION"},
                                          std::pair{edNewMeasure, "TOM"}})
            limitToColumn(box, data.dbData, QStringLiteral("PART"), QString::fromLatin1(column));
        m_bound = true;
    }
    // The manufacturers and suppliers are read again on every entry: one just added on its own
    // page can be chosen at once.
    plPartSearch->openLists();
    data.OpenCommodities();
    data.qrySupplier.close();
    data.qrySupplier.open();
    fillLists();
}

bool PartsPage::pageLeave()
{
    m_form.PartSearchActive = false;
    if (!m_form.LookupData || !m_form.LookupData->dbData.connected())
        return true;
    TDataModuleData& data = *m_form.LookupData;
    try {
        data.SavePartEdit();
    } catch (const std::exception&) {
        // Refused: offered below, to discard or to go back and correct.
    }
    return saveOrDiscardPending({&data.qryPart});
}

void PartsPage::fillLists()
{
    if (!m_form.LookupData)
        return;
    TDataModuleData& data = *m_form.LookupData;
    plPartSearch->fillLists();
    LookupBox::fill(dbluNewManWide, data.qryManWide, QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"));
    for (QComboBox* box : newSuppliers)
        LookupBox::fill(box, data.qrySupplier, QStringLiteral("ID"), QStringLiteral("NAME"));
}

// --- sub-pages ---

void PartsPage::showSubPage(QWidget* subPage)
{
    const QScopedValueRollback programmatic(m_programmatic, true);
    pcPart->setCurrentWidget(subPage);
}

void PartsPage::subPageChanged(int index)
{
    QWidget* now = pcPart->widget(index);
    // The sub-page left last: 0 Browse Parts, 1 Edit Part, 2 New Part.
    m_form.LastPartSubPage = pcPart->indexOf(m_shownSubPage);
    m_shownSubPage = now;
    if (!m_programmatic)
        pcPartChange();
    if (pcPart->currentWidget() == now && m_form.activePage() == TfrmDatabase::Parts)
        subPageShown(now);
}

void PartsPage::pcPartChange()
{
    if (pcPart->currentWidget() != TabEdit)
        return;
    const Query* part = m_form.LookupData ? &m_form.LookupData->qryPart : nullptr;
    if (part && part->active() && !part->isEmpty())
        return;
    QWidget* back = m_form.LastPartSubPage == 0 ? TabSearch : m_form.LastPartSubPage == 2 ? tsPartNew : nullptr;
    if (!back)
        return;
    Dialogs::information(QString::fromLatin1(NoPartMessage));
    // Going back keeps what was typed on New Part.
    const QScopedValueRollback bouncing(m_bouncing, true);
    showSubPage(back);
}

void PartsPage::subPageShown(QWidget* subPage)
{
    if (subPage == TabSearch) {
        edCatalogue->setFocus(Qt::TabFocusReason);
    } else if (subPage == TabEdit) {
        runGuarded([this] { reopenRangesOfPart(); });
        EditFit->setFocus(Qt::TabFocusReason);
    } else {
        if (!m_bouncing)
            ResetNewPart();
        edNewCatalogue->setFocus(Qt::TabFocusReason);
    }
}

// --- Browse Parts ---

void PartsPage::partSearch()
{
    plPartSearch->btnSearchPartClick();
}

void PartsPage::dbGridPartDblClick()
{
    showSubPage(TabEdit);
}

// --- Edit Part ---

void PartsPage::clampAndCheck(Query& part)
{
    for (const char* column : {"NET2", "FIT1", "FIT2", "FIT3"}) {
        Field& f = part.field(QString::fromLatin1(column));
        if (!f.isNull() && f.asMoney() < Money())
            f.setAsMoney(Money());
    }
    checkGroup(QStringLiteral("Mat Group"), part.field(QStringLiteral("MATTYPE")).value());
    checkGroup(QStringLiteral("Lab/Time Group"), part.field(QStringLiteral("LABTYPE")).value());
    showPartCosts(part);
}

void PartsPage::reopenRangesOfPart()
{
    TDataModuleData* data = m_form.LookupData;
    if (!data || !data->qryPart.active() || data->qryPart.isEmpty())
        return;
    const QVariant manufacturer = data->qryPart.field(QStringLiteral("MANUFACTURER")).value();
    if (!manufacturer.isValid())
        return;
    data->qryManSub.close();
    data->qryManSub.param(QStringLiteral("CODE")).setValue(manufacturer);
    data->qryManSub.open();
}

void PartsPage::DBNavPartEditBeforeAction(int button)
{
    // Reading the list again would drop an edit not yet written.
    if (button == DbNavigator::Refresh)
        m_form.LookupData->SavePartEdit();
    else if (button == DbNavigator::Delete)
        refuseDeleteOfUsedPart();
}

void PartsPage::refuseDeleteOfUsedPart()
{
    const Query& part = m_form.LookupData->qryPart;
    if (part.isEmpty())
        return;
    Query users(m_form.LookupData->dbData, QString::fromLatin1(PartUsersSql));
    users.param(QStringLiteral("UN")).setAsString(part.field(QStringLiteral("UN")).asString());
    users.open();
    QStringList assemblies, groups;
    for (; !users.eof(); users.next())
        (users.field(0).asString() == QLatin1String("A") ? assemblies : groups) << users.field(1).asString();
    if (assemblies.isEmpty() && groups.isEmpty())
        return;
    QStringList text{QStringLiteral("Part %1 cannot be deleted while it is used.").arg(part.field(QStringLiteral("CATALOGUE")).asString())};
    if (!assemblies.isEmpty())
        text << QStringLiteral("Assemblies: ") + assemblies.join(QStringLiteral(", "));
    if (!groups.isEmpty())
        text << QStringLiteral("Alternate-part groups: ") + groups.join(QStringLiteral(", "));
    text << QStringLiteral("Remove it from them first.");
    Dialogs::information(text.join(QLatin1Char('\r')));
    throw Abort();
}

void PartsPage::DBNavPartEditClick(int button)
{
    m_form.LookupData->SavePartEdit();
    if (button == DbNavigator::Prior || button == DbNavigator::Next)
        reopenRangesOfPart();
}

void PartsPage::dbluManufacturerWideCloseUp()
{
    Query& part = m_form.LookupData->qryPart;
    if (!part.editing())
        return;
    const QString desc = dbluManufacturerWide->currentIndex() >= 0
                             ? shortDescOf(m_form.LookupData->qryManWide, dbluManufacturerWide->currentData())
                             : Specials;
    part.field(QStringLiteral("MANDESC")).setAsString(desc);
}

// --- New Part ---

void PartsPage::ResetNewPart()
{
    edNewCatalogue->clear();
    edNewDescription->clear();
    edNewMeasure->setText(QStringLiteral("E"));
    for (QLineEdit* e : {edNewCarton, edNewFit1, edNewFit2, edNewFit3})
        e->setText(QStringLiteral("0"));
    edNewMatType->setText(QStringLiteral("1"));
    EdNewLabType->setText(QStringLiteral("1"));
    setKey(dbluNewManWide, SpecialsCode);
    setKey(dbluNewManRange, {});
    for (QComboBox* box : newSuppliers)
        setKey(box, 1);
    for (TKelmDigitEdit* e : newDiscounts)
        e->setText(QStringLiteral("0"));
}

void PartsPage::btnPostPartClick()
{
    if (!m_form.LookupData || !m_form.LookupData->dbData.connected())
        return;
    TDataModuleData& data = *m_form.LookupData;

    // Every box is read before anything is written; a negative cost or time counts as none.
    const auto notNegative = [](Money m) { return m < Money() ? Money() : m; };
    const Money net2 = notNegative(edNewCarton->figure());
    const Money fit1 = notNegative(edNewFit1->figure());
    const Money fit2 = notNegative(edNewFit2->figure());
    const Money fit3 = notNegative(edNewFit3->figure());
    QList<Money> discounts;
    for (TKelmDigitEdit* discount : newDiscounts)
        discounts << discount->figure();
    const int matType = typedGroup(QStringLiteral("Mat Group"), edNewMatType);
    const int labType = typedGroup(QStringLiteral("Lab/Time Group"), EdNewLabType);
    const QVariant chosen = keyOf(dbluNewManWide);
    const QVariant manufacturer = chosen.isValid() ? chosen : QVariant(SpecialsCode);
    const QString manDesc = chosen.isValid() ? shortDescOf(data.qryManWide, chosen) : Specials;
    const QVariant range = keyOf(dbluNewManRange).isValid() ? keyOf(dbluNewManRange) : QVariant(0);

    runWriteSequence(data.dbData, nullptr, [&] {
        StoredProc proc(data.dbData, QStringLiteral("SPGET_NEXT_PART_UN"));
        proc.prepare();
        proc.execute();
        const int n = m_form.NextFreePartNumber(proc.field(QStringLiteral("UN")).asInteger());
        if (edNewCatalogue->text().isEmpty())
            edNewCatalogue->setText(QString::number(n));
        if (edNewDescription->text().isEmpty())
            edNewDescription->setText(edNewCatalogue->text());
        const QString catalogue = edNewCatalogue->text();
        if (data.CatalogueExists(manufacturer.toInt(), catalogue)) {
            Dialogs::error(QStringLiteral("Value entered as code (") + catalogue
                           + QStringLiteral(") is not Unique. It must be unique, please enter a new code."));
            throw Abort();
        }
        Query insert(data.dbData, QString::fromLatin1(InsertPartSql));
        insert.param(QStringLiteral("UN")).setAsString(QStringLiteral("SP%1").arg(n));
        insert.param(QStringLiteral("MANDESC")).setAsString(manDesc);
        insert.param(QStringLiteral("MANUFACTURER")).setValue(manufacturer);
        insert.param(QStringLiteral("Range")).setValue(range);
        insert.param(QStringLiteral("CATALOGUE")).setAsString(catalogue);
        insert.param(QStringLiteral("DESCRIPTION")).setAsString(edNewDescription->text());
        insert.param(QStringLiteral("NET2")).setAsMoney(net2);
        insert.param(QStringLiteral("FIT1")).setAsMoney(fit1);
        insert.param(QStringLiteral("FIT2")).setAsMoney(fit2);
        insert.param(QStringLiteral("FIT3")).setAsMoney(fit3);
        insert.param(QStringLiteral("MATTYPE")).setAsInteger(matType);
        insert.param(QStringLiteral("LABTYPE")).setAsInteger(labType);
        insert.param(QStringLiteral("TOM")).setAsString(edNewMeasure->text());
        for (int i = 0; i < SupplierColumns::Rows; ++i) {
            insert.param(SupplierColumns::partSupplier(i)).setValue(keyOf(newSuppliers.at(i)));
            insert.param(SupplierColumns::discount(i)).setAsMoney(discounts.at(i));
        }
        insert.execute();
    });
    if (cbReset->isChecked())
        ResetNewPart();
    edNewCatalogue->setFocus();
}

// --- keys and mouse ---

bool PartsPage::pageKey(const QKeyEvent& event)
{
    QWidget* sub = pcPart->currentWidget();
    if (sub == TabSearch) {
        if (event.key() == Qt::Key_F2) {
            dbGridPart->setFocus();
            return true;
        }
        QWidget* focus = QApplication::focusWidget();
        if (isEnter(event) && (focus == edCatalogue || focus == edDescription || focus == edDescription_OR)) {
            dbGridPartDblClick();
            return true;
        }
        return false;
    } else if (sub == TabEdit && event.key() == Qt::Key_F2) {
        DBNavPartEdit->setFocus();
        return true;
    }
    return false;
}

QAction* PartsPage::altCommand(int key) const
{
    QWidget* sub = pcPart->currentWidget();
    if (sub == TabSearch)
        return PageControls::commandFor(key, {{Qt::Key_S, plPartSearch->ActionSearch}, {Qt::Key_L, plPartSearch->ActionClear}});
    if (sub == tsPartNew)
        return PageControls::commandFor(key, {{Qt::Key_P, ActionDbPartPost}});
    return nullptr;
}

bool PartsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (!isRightPress(event))
        return DatabasePage::eventFilter(watched, event);
    if (watched == dbluManufacturerWide) {
        Query* part = m_form.LookupData ? &m_form.LookupData->qryPart : nullptr;
        runGuarded([part] {
            if (!part || !part->active() || part->isEmpty())
                return;
            if (!part->editing())
                part->edit();
            part->field(QStringLiteral("MANUFACTURER")).clear();
            part->field(QStringLiteral("RANGE")).clear();
        });
    } else if (watched == dbluNewManWide) {
        setKey(dbluNewManRange, {});
        setKey(dbluNewManWide, {});
    } else {
        return DatabasePage::eventFilter(watched, event);
    }
    return true;
}
