#include "masterdata/GlobalPartsSettingsPage.h"

#include "data/ConnectionParams.h"
#include "data/DataBinders.h"
#include "data/FigureRange.h"
#include "data/Money.h"
#include "data/Query.h"
#include "data/SessionState.h"
#include "masterdata/LookupBox.h"
#include "masterdata/PageControls.h"
#include "masterdata/PendingChanges.h"
#include "masterdata/SupplierColumns.h"
#include "masterdata/TDataModuleMan.h"
#include "masterdata/TDataModulePartMaint.h"
#include "masterdata/TfrmDatabase.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"
#include "platform/UpperCaseInput.h"
#include "shared/TDataModuleData.h"
#include "shared/TKelmFloatEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: navy; font-weight: bold"));
    return label;
}

using PageControls::labelFor;

void hideAndDisable(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* w : widgets) {
        w->setVisible(false);
        w->setEnabled(false);
    }
}

using LookupBox::keyOf;
using LookupBox::setKey;

// The key a box bound to the manufacturer's row shows; null when it shows none.
QVariant boundKey(const QComboBox* box)
{
    return box->currentIndex() >= 0 ? box->currentData() : QVariant();
}

}

GlobalPartsSettingsPage::GlobalPartsSettingsPage(TfrmDatabase& form, QWidget* parent) : DatabasePage(form, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* atbGlobalPartSettings = new QToolBar(this);
    atbGlobalPartSettings->setObjectName(QStringLiteral("atbGlobalPartSettings"));
    const auto action = [&](const char* name, const QString& caption, const std::function<void()>& handler) {
        return PageControls::addCommand(atbGlobalPartSettings, name, caption, handler);
    };
    ActionGlobalUpdate = action("ActionGlobalUpdate", QStringLiteral("&Update"), [this] { btnUpdateClick(); });
    ActionGlobalClearRange = action("ActionGlobalClearRange", QStringLiteral("&Clear Range"), [this] { btnClearRangesClick(); });
    ActionClearSettings = action("ActionClearSettings", QStringLiteral("Cle&ar Settings"), [this] { btnClearSettingsClick(); });
    ActionGlobalHelp = form.helpAction("ActionGlobalHelp", QStringLiteral("&Help"), HelpContext, this);
    atbGlobalPartSettings->addAction(ActionGlobalHelp);
    layout->addWidget(atbGlobalPartSettings);
    layout->addWidget(createRanges());
    layout->addWidget(createSettings(), 1);

    connect(dbluManWideGPS, &QComboBox::activated, this, guarded([this] { dbluManWideGPSCloseUp(); }));
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->installEventFilter(this);
    for (QComboBox* c : findChildren<QComboBox*>())
        c->installEventFilter(this);
    firstFocus = dbluManWideGPS;
}

GlobalPartsSettingsPage::~GlobalPartsSettingsPage() = default;

QWidget* GlobalPartsSettingsPage::createRanges()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(heading(QStringLiteral("Select Ranges to Update:"), box), 0, 0, 1, 4);

    dbluManWideGPS = new QComboBox(box);
    dbluManWideGPS->setObjectName(QStringLiteral("dbluManWideGPS"));
    dbluManWideGPS->setMaxVisibleItems(20);
    dbluManSubGPS = new QComboBox(box);
    dbluManSubGPS->setObjectName(QStringLiteral("dbluManSubGPS"));
    edCatalogueGPS = new QLineEdit(box);
    edCatalogueGPS->setObjectName(QStringLiteral("edCatalogueGPS"));
    edCatalogueGPS->setMaxLength(15);
    edCatalogueGPS->setValidator(new UpperCaseInput(edCatalogueGPS));
    edCatalogueGPS->setToolTip(QStringLiteral("Limit update to match partial code?"));
    edDiscountBand = new QComboBox(box);
    edDiscountBand->setObjectName(QStringLiteral("edDiscountBand"));
    edDiscountBand->setEditable(true);
    edDiscountBand->setToolTip(QStringLiteral("Enter Band if you wish to limit to Discount Band (case sensitive)"));

    grid->addWidget(labelFor(QStringLiteral("&Man Group:"), dbluManWideGPS), 1, 0);
    grid->addWidget(dbluManWideGPS, 1, 1);
    QLabel* rangeLabel = labelFor(QStringLiteral("Man &Range:"), dbluManSubGPS);
    QLabel* catalogueLabel = labelFor(QStringLiteral("&Partial Cat:"), edCatalogueGPS);
    QLabel* bandLabel = labelFor(QStringLiteral("Disc &Band:"), edDiscountBand);
    grid->addWidget(rangeLabel, 2, 0);
    grid->addWidget(dbluManSubGPS, 2, 1);
    grid->addWidget(catalogueLabel, 3, 0);
    grid->addWidget(edCatalogueGPS, 3, 1);
    grid->addWidget(bandLabel, 4, 0);
    grid->addWidget(edDiscountBand, 4, 1);

    auto* rgSelectedUpdate = new QGroupBox(QStringLiteral("&Supplier and Discounts Selected for Editing"), box);
    rgSelectedUpdate->setObjectName(QStringLiteral("rgSelectedUpdate"));
    auto* choices = new QVBoxLayout(rgSelectedUpdate);
    rbFullRange = new QRadioButton(QStringLiteral("Full Man Range"), rgSelectedUpdate);
    rbSubRange = new QRadioButton(QStringLiteral("Man Sub Range"), rgSelectedUpdate);
    choices->addWidget(rbFullRange);
    choices->addWidget(rbSubRange);
    for (QRadioButton* rb : {rbFullRange, rbSubRange})
        connect(rb, &QRadioButton::clicked, this, guarded([this] { rgSelectedUpdateClick(); }));
    grid->addWidget(rgSelectedUpdate, 1, 2, 3, 1);
    // The range, catalogue and band conditions stay off: every update covers the whole group.
    hideAndDisable({dbluManSubGPS, rangeLabel, edCatalogueGPS, catalogueLabel, edDiscountBand, bandLabel, rgSelectedUpdate});

    cbUpdateMan = new QCheckBox(QStringLiteral("Updat&e Manufacturers Database"), box);
    cbUpdateMan->setObjectName(QStringLiteral("cbUpdateMan"));
    cbUpdateMan->setToolTip(QStringLiteral("Overwrites suppliers/discounts set against manufacturer"));
    cbUpdateMan->setChecked(true);
    cbUpdateMan->setEnabled(false);
    grid->addWidget(cbUpdateMan, 1, 3);
    grid->setColumnStretch(4, 1);
    return box;
}

QWidget* GlobalPartsSettingsPage::createSettings()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(heading(QStringLiteral("Enter Settings for Update:"), box), 0, 0, 1, 4);

    auto* types = new QFormLayout;
    const auto typeBox = [&](const char* name, const QString& label) {
        auto* combo = new QComboBox(box);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setMaxVisibleItems(10);
        combo->setToolTip(QStringLiteral("Update group type in which to  include for markup"));
        types->addRow(labelFor(label, combo), combo);
        return combo;
    };
    edMatType = typeBox("edMatType", QStringLiteral("Material &Type"));
    edLabType = typeBox("edLabType", QStringLiteral("&Labour/Time Type"));
    edAddPercentage = new TKelmFloatEdit(box);
    edAddPercentage->setObjectName(QStringLiteral("edAddPercentage"));
    edAddPercentage->setAllowNegative(true);
    edAddPercentage->setText(QStringLiteral("0"));
    types->addRow(labelFor(QStringLiteral("% Price cha&nge"), edAddPercentage), edAddPercentage);
    lbCount = new QLabel(QStringLiteral("0"), box);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    types->addRow(QStringLiteral("Records Processed:"), lbCount);
    lbEditingMan = new QLabel(box);
    lbEditingMan->setObjectName(QStringLiteral("lbEditingMan"));
    lbEditingMan->setStyleSheet(QStringLiteral("color: red"));
    lbEditingMan->setVisible(false);
    types->addRow(lbEditingMan);
    grid->addLayout(types, 1, 0);

    auto* trade = new QGridLayout;
    trade->addWidget(new QLabel(QStringLiteral("Suppliers:"), box), 0, 1);
    // The heading's letter reaches the default discount; without a buddy it would show its "&".
    auto* discountHeading = new QLabel(QStringLiteral("D&iscount"), box);
    trade->addWidget(discountHeading, 0, 2);
    for (int i = 0; i <= TGlobalUpdateParams::SupplierCount; ++i) {
        auto* supplier = new QComboBox(box);
        supplier->setObjectName(i == 0 ? QStringLiteral("dbluSupplierDefault") : QStringLiteral("dbluSupplier%1").arg(i));
        supplier->setMaxVisibleItems(10);
        auto* discount = new QLineEdit(box);
        discount->setObjectName(i == 0 ? QStringLiteral("dbEdDiscDefault") : QStringLiteral("dbEdDisc%1").arg(i));
        discount->setAccessibleName(SupplierColumns::discountName(i));
        m_binders << new LookupComboBinder(supplier, nullptr, SupplierColumns::manSupplier(i), nullptr, QStringLiteral("ID"),
                                           QStringLiteral("NAME"))
                  << new LineEditBinder(discount, nullptr, SupplierColumns::discount(i));
        suppliers << supplier;
        discounts << discount;
        // This page gives the tenth row the 1 of "10", as the first.
        trade->addWidget(labelFor(i == 10 ? QStringLiteral("&10:") : SupplierColumns::rowLabel(i), supplier), i + 1, 0);
        trade->addWidget(supplier, i + 1, 1);
        trade->addWidget(discount, i + 1, 2);
    }
    discountHeading->setBuddy(discounts.first());
    grid->addLayout(trade, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    return box;
}

// --- page steps ---

void GlobalPartsSettingsPage::pageEnter()
{
    if (!m_form.ensureLookupData())
        return;
    TDataModuleData& lookup = *m_form.LookupData;
    if (!m_partMaint)
        m_partMaint = std::make_unique<TDataModulePartMaint>(ConnectionParams::fromSession(m_form.session()));
    if (!m_form.ManData)
        m_form.ManData = new TDataModuleMan(ConnectionParams::fromSession(m_form.session()), &m_form);
    if (!TfrmDatabase::connectionCheck(m_partMaint->dbData.connected() && m_form.ManData->connected()))
        return;
    m_entered = true;

    // Until a manufacturer is chosen the supplier and discount boxes edit nothing and show nothing.
    if (!lookup.qrySupplier.active())
        lookup.qrySupplier.open();
    for (FieldBinder* b : m_binders) {
        b->setQuery(nullptr);
        if (auto* l = qobject_cast<LookupComboBinder*>(b))
            l->setList(&lookup.qrySupplier);
    }
    clearSelectedUpdate();
    lbEditingMan->setVisible(false);
    m_form.ManData->OpenManufacturerList();
    fillManufacturers();
    setKey(dbluManWideGPS, {});
    setKey(dbluManSubGPS, {});
    edDiscountBand->clear();
    edCatalogueGPS->clear();
    fillTypeLists();
}

bool GlobalPartsSettingsPage::pageLeave()
{
    // Leaving drops what was typed for the manufacturer and not yet saved by an Update.
    if (m_form.ManData)
        dropManufacturerEdits();
    for (FieldBinder* b : m_binders)
        b->setQuery(nullptr);
    m_partMaint.reset();
    lbEditingMan->setVisible(false);
    // The manufacturer module goes with the page; the next page that needs it makes a fresh one.
    delete m_form.ManData;
    m_form.ManData = nullptr;
    m_entered = false;
    return true;
}

void GlobalPartsSettingsPage::fillManufacturers()
{
    LookupBox::fill(dbluManWideGPS, m_form.ManData->qryManWide, QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"));
}

void GlobalPartsSettingsPage::fillTypeLists()
{
    // List entry i always stands for type i + 1.
    Query& defaults = m_form.LookupData->qryDefault;
    defaults.close();
    defaults.open();
    for (const auto& [box, prefix] : {std::pair{edMatType, "MATTYPE"}, std::pair{edLabType, "LABTYPE"}}) {
        box->clear();
        for (int i = 1; i <= TGlobalUpdateParams::TypeCount; ++i) {
            const Field* f = defaults.isEmpty() ? nullptr : defaults.findField(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i));
            box->addItem(f ? f->asString() : QString());
        }
        box->setCurrentIndex(-1);
    }
}

void GlobalPartsSettingsPage::clearSelectedUpdate()
{
    // Radio buttons of one group are only unchecked together with their exclusivity off.
    for (QRadioButton* rb : {rbFullRange, rbSubRange}) {
        rb->setAutoExclusive(false);
        rb->setChecked(false);
        rb->setAutoExclusive(true);
    }
}

void GlobalPartsSettingsPage::bindBoxes(Query* row)
{
    for (FieldBinder* b : m_binders)
        b->setQuery(row);
}

void GlobalPartsSettingsPage::dropManufacturerEdits()
{
    discardPending({&m_form.ManData->qryManWide, &m_form.ManData->qryManSub});
}

void GlobalPartsSettingsPage::keepEmptiedDiscounts()
{
    for (QLineEdit* box : discounts) {
        const auto* binder = box->findChild<FieldBinder*>();
        Field* f = binder ? binder->field() : nullptr;
        if (!f || !box->text().trimmed().isEmpty())
            continue;
        // Already in the row (the box was left), or still in the box (written when the row posts).
        if (f->query().editing())
            f->setValue(f->oldValue());
        box->setText(f->formatValue(f->oldValue()));
    }
}

// --- choosing the manufacturer ---

void GlobalPartsSettingsPage::dbluManWideGPSEnter()
{
    if (!m_entered || !m_form.ManData)
        return;
    edDiscountBand->clear();
    dropManufacturerEdits();
    TDataModuleMan& man = *m_form.ManData;
    man.qryManSub.close();
    setKey(dbluManSubGPS, {});
    man.OpenManufacturerList();
    fillManufacturers();
    // The list was read again: its current row is the manufacturer the box shows, so that the
    // boxes below never edit another one.
    locateChosenManufacturer();
}

void GlobalPartsSettingsPage::locateChosenManufacturer()
{
    const QVariant code = keyOf(dbluManWideGPS);
    if (code.isValid() && m_form.ManData && m_form.ManData->qryManWide.active())
        m_form.ManData->qryManWide.locate(QStringLiteral("CODE"), {code});
}

void GlobalPartsSettingsPage::dbluManWideGPSCloseUp()
{
    if (!m_entered)
        return;
    setKey(dbluManSubGPS, {});
    if (!keyOf(dbluManWideGPS).isValid())
        return;
    locateChosenManufacturer();
    rbFullRange->setChecked(true);
    rgSelectedUpdateClick();
}

void GlobalPartsSettingsPage::dbluManWideGPSExit()
{
    if (!m_entered || !m_form.ManData)
        return;
    edDiscountBand->clear();
    TDataModuleMan& man = *m_form.ManData;
    if (!keyOf(dbluManWideGPS).isValid())
        return;
    man.LoadDiscountBands();
    const QStringList names = man.qryDiscountBand.fieldNames();
    for (int row = 0; row < man.qryDiscountBand.recordCount(); ++row)
        edDiscountBand->addItem(man.qryDiscountBand.value(row, int(names.indexOf(QStringLiteral("DISCOUNTBAND")))).toString());
    edDiscountBand->setCurrentIndex(-1);
    edDiscountBand->clearEditText();
}

void GlobalPartsSettingsPage::rgSelectedUpdateClick()
{
    if (!m_form.ManData)
        return;
    const bool range = rbSubRange->isChecked();
    bindBoxes(range ? &m_form.ManData->qryManSub : &m_form.ManData->qryManWide);
    lbEditingMan->setText(QString::fromLatin1(range ? SubRangeText : FullRangeText));
    lbEditingMan->setVisible(true);
}

// --- the update ---

void GlobalPartsSettingsPage::CollectUpdateSuppliers(TGlobalUpdateParams& p) const
{
    const auto key = [](const QComboBox* box) { return boundKey(box).isValid() ? boundKey(box).toInt() : 0; };
    p.PrefSup = key(suppliers.at(0));
    for (int i = 0; i < TGlobalUpdateParams::SupplierCount; ++i)
        p.Sup[i] = key(suppliers.at(i + 1));
}

void GlobalPartsSettingsPage::CollectUpdateDiscounts(TGlobalUpdateParams& p) const
{
    // An empty box leaves its discount as it is.
    const auto discount = [](QLineEdit* box) -> std::optional<Money> {
        if (box->text().trimmed().isEmpty())
            return std::nullopt;
        return figureIn(box, FigureRange::rate());   // the parts keep discounts to two places
    };
    p.PDisc = discount(discounts.at(0));
    for (int i = 0; i < TGlobalUpdateParams::SupplierCount; ++i)
        p.Disc[i] = discount(discounts.at(i + 1));
}

TGlobalUpdateParams GlobalPartsSettingsPage::CollectUpdateParams() const
{
    TGlobalUpdateParams p;
    if (const QVariant man = keyOf(dbluManWideGPS); man.isValid())
        p.ManCode = man.toInt();
    if (const QVariant range = keyOf(dbluManSubGPS); range.isValid())
        p.ManSubCode = range.toInt();
    p.Catalogue = edCatalogueGPS->text();
    p.DiscountBand = edDiscountBand->currentText();
    if (cbUpdateMan->isChecked()) {
        p.UpdateManSub = p.ManSubCode.has_value() || p.ManCode.has_value();
        p.UpdateMan = !p.ManSubCode && p.ManCode;
    }
    CollectUpdateSuppliers(p);
    CollectUpdateDiscounts(p);
    // No entry chosen leaves the type as it is; entry i is type i + 1.
    p.MatType = TGlobalUpdateParams::typeFromListIndex(edMatType->currentIndex());
    p.LabType = TGlobalUpdateParams::typeFromListIndex(edLabType->currentIndex());
    p.PriceChange = edAddPercentage->figure();
    return p;
}

void GlobalPartsSettingsPage::btnUpdateClick()
{
    const QString role = m_form.session().sessionRole;
    if (!TDataModulePartMaint::MayUpdate(role)) {
        Dialogs::information(QString::fromUtf8(TDataModulePartMaint::NoPermissionMessage));
        return;
    }
    if (!m_partMaint || !m_partMaint->dbData.connected() || !m_form.ManData)
        return;
    if (!keyOf(dbluManWideGPS).isValid() && !keyOf(dbluManSubGPS).isValid()) {
        Dialogs::information(QString::fromLatin1(NoRangeMessage));
        return;
    }
    const TGlobalUpdateParams p = CollectUpdateParams();
    TDataModuleMan& man = *m_form.ManData;
    // The parts are to get what this window read: not when a colleague has changed it since.
    man.CheckRowAsRead(rbSubRange->isChecked() ? man.qryManSub : man.qryManWide);
    keepEmptiedDiscounts();
    std::optional<qint64> count;
    {
        // A large catalogue takes a while: the wait is shown.
        const BusyCursor busy;
        count = m_partMaint->GlobalUpdate(p, role, {&man.qryManWide, &man.qryManSub});
    }
    if (count)
        lbCount->setText(QString::number(*count));
}

void GlobalPartsSettingsPage::btnClearRangesClick()
{
    edCatalogueGPS->clear();
    edDiscountBand->setCurrentIndex(-1);
    edDiscountBand->clearEditText();
}

void GlobalPartsSettingsPage::btnClearSettingsClick()
{
    edMatType->setCurrentIndex(-1);
    edLabType->setCurrentIndex(-1);
    edAddPercentage->setText(QStringLiteral("0"));
}

// --- keys and mouse ---

QAction* GlobalPartsSettingsPage::altCommand(int key) const
{
    return PageControls::commandFor(key, {{Qt::Key_U, ActionGlobalUpdate},
                                            {Qt::Key_C, ActionGlobalClearRange},
                                            {Qt::Key_A, ActionClearSettings},
                                            {Qt::Key_H, ActionGlobalHelp}});
}

bool GlobalPartsSettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != dbluManWideGPS)
        return DatabasePage::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Coming from another control, not back from the box's own list or another window.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            runGuarded([this] { dbluManWideGPSEnter(); });
        break;
    }
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            runGuarded([this] { dbluManWideGPSExit(); });
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            // A right click clears the choice.
            setKey(dbluManWideGPS, {});
            setKey(dbluManSubGPS, {});
            clearSelectedUpdate();
            return true;
        }
        break;
    default: break;
    }
    return DatabasePage::eventFilter(watched, event);
}
