#include "masterdata/ManufacturersPage.h"

#include "data/ConnectionParams.h"
#include "data/DataBinders.h"
#include "data/DbGrid.h"
#include "masterdata/DbNavigator.h"
#include "masterdata/PageControls.h"
#include "masterdata/PendingChanges.h"
#include "masterdata/SupplierColumns.h"
#include "masterdata/TDataModuleMan.h"
#include "masterdata/TfrmDatabase.h"
#include "platform/ErrorHandling.h"
#include "data/SessionState.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

ManufacturersPage::ManufacturersPage(TfrmDatabase& form, QWidget* parent) : ListPage(form, parent)
{
    auto* layout = new QVBoxLayout(this);
    atbManufacturers = new QToolBar(this);
    atbManufacturers->setObjectName(QStringLiteral("atbManufacturers"));
    ActionDbManSearch = new QAction(QStringLiteral("&Search"), this);
    ActionDbManSearch->setObjectName(QStringLiteral("ActionDbManSearch"));
    connect(ActionDbManSearch, &QAction::triggered, this, guarded([this] { ActionDbManSearchExecute(); }));
    ActionDbManHelp = form.helpAction("ActionDbManHelp", QStringLiteral("&Help"), HelpContext, this);
    atbManufacturers->addActions({ActionDbManSearch, form.ActionDbEmail, ActionDbManHelp});
    layout->addWidget(atbManufacturers);

    edSearch = createSearchBox(layout, "edSearch", [this] { ActionDbManSearchExecute(); });

    auto* body = new QHBoxLayout;
    auto* lists = new QVBoxLayout;
    dbGridManWide = PageControls::hintedGrid(this, "dbGridManWide", QStringLiteral("F2 to select"),
                                             {GridColumn{QStringLiteral("DESCRIPTION"), 220, QStringLiteral("Manufacturer")}});
    dbGridManWide->setReadOnly(true);
    dbNavManWide = new DbNavigator(DbNavigator::All, this);
    dbNavManWide->setObjectName(QStringLiteral("dbNavManWide"));
    dbGridManRange = PageControls::hintedGrid(this, "dbGridManRange", QStringLiteral("F3 to select"),
                                              {GridColumn{QStringLiteral("DESCRIPTION"), 220, QStringLiteral("Range Description")}});
    dbGridManRange->setReadOnly(true);
    dbNavManSub = new DbNavigator(DbNavigator::All, this);
    dbNavManSub->setObjectName(QStringLiteral("dbNavManSub"));
    lists->addWidget(dbGridManWide, 2);
    lists->addWidget(dbNavManWide);
    lists->addWidget(dbGridManRange, 1);
    lists->addWidget(dbNavManSub);
    body->addLayout(lists, 1);
    body->addWidget(createDetails(), 2);
    layout->addLayout(body, 1);

    // After the insert button the description is typed first.
    dbNavManWide->afterAction = [this](DbNavigator::Button button) {
        if (button == DbNavigator::Insert)
            edManDesc->setFocus();
    };
    dbGridManWide->installEventFilter(this);
    dbGridManRange->installEventFilter(this);
    firstFocus = edSearch;
}

QWidget* ManufacturersPage::createDetails()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sbManufacturer"));
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* grid = new QGridLayout(inner);
    scroll->setWidget(inner);

    const auto edit = [&](QList<FieldBinder*>& binders, const QString& column, const char* name = nullptr) {
        auto* e = new QLineEdit(inner);
        e->setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("ed") + column);
        binders << new LineEditBinder(e, nullptr, column);
        return e;
    };
    auto* general = new QFormLayout;
    edManDesc = edit(m_manBinders, QStringLiteral("DESCRIPTION"), "edManDesc");
    general->addRow(QStringLiteral("&Manufacturer"), edManDesc);
    edManCode = edit(m_manBinders, QStringLiteral("CODE"), "edManCode");
    general->addRow(QStringLiteral("C&ode"), edManCode);
    edManShortDesc = edit(m_manBinders, QStringLiteral("SHORTDESC"), "edManShortDesc");
    general->addRow(QStringLiteral("S&hort Desc"), edManShortDesc);
    connect(edManShortDesc, &QLineEdit::editingFinished, this, guarded([this] { edManShortDescExit(); }));
    for (const auto& [label, column] : {std::pair{"Address", "ADD1"}, {"", "ADD2"}, {"", "TOWN"}, {"", "COUNTY"},
                                        {"", "POSTCODE"}, {"&Phone", "PHONE"}, {"Fa&x", "FAX"}, {"C&ontact", "CONTACT"}})
        general->addRow(QString::fromLatin1(label), edit(m_manBinders, QString::fromLatin1(column)));
    edManEmail = edit(m_manBinders, QStringLiteral("EMAIL"), "edManEmail");
    general->addRow(QStringLiteral("EMai&l"), edManEmail);
    general->addRow(QStringLiteral("&Web"), edit(m_manBinders, QStringLiteral("WEB")));
    edManSubDesc = edit(m_rangeBinders, QStringLiteral("DESCRIPTION"), "edManSubDesc");
    general->addRow(QStringLiteral("Sub &Range"), edManSubDesc);
    edManSubCode = edit(m_rangeBinders, QStringLiteral("SUBCODE"), "edManSubCode");
    general->addRow(QStringLiteral("Code"), edManSubCode);
    grid->addLayout(general, 0, 0);

    auto* trade = new QGridLayout;
    trade->addWidget(new QLabel(QStringLiteral("Supplier"), inner), 0, 1);
    trade->addWidget(new QLabel(QStringLiteral("Discount"), inner), 0, 2);
    for (int i = 0; i < SupplierColumns::Rows; ++i) {
        const QString sup = SupplierColumns::manSupplier(i);
        auto* box = new QComboBox(inner);
        box->setObjectName(QStringLiteral("dblu") + sup);
        m_switchBinders << new LookupComboBinder(box, nullptr, sup, nullptr, QStringLiteral("ID"), QStringLiteral("NAME"));
        QLineEdit* discount = edit(m_switchBinders, SupplierColumns::discount(i));
        discount->setAccessibleName(SupplierColumns::discountName(i));
        if (i == 0)
            discount->setToolTip(QStringLiteral("Default Estimating Discount Entered in global updates"));
        trade->addWidget(PageControls::labelFor(SupplierColumns::rowLabel(i), box), i + 1, 0);
        trade->addWidget(box, i + 1, 1);
        trade->addWidget(discount, i + 1, 2);
    }
    grid->addLayout(trade, 0, 1);

    auto* rgRange = new QGroupBox(QStringLiteral("Supplier and Discounts Currently Selected for Editing"), inner);
    rgRange->setObjectName(QStringLiteral("rgRange"));
    auto* rangeLayout = new QVBoxLayout(rgRange);
    rbMain = new QRadioButton(QStringLiteral("Main Manufacturer"), rgRange);
    rbSubRange = new QRadioButton(QStringLiteral("Manufacturer Sub Range"), rgRange);
    rbMain->setChecked(true);
    rangeLayout->addWidget(rbMain);
    rangeLayout->addWidget(rbSubRange);
    connect(rbMain, &QRadioButton::clicked, this, guarded([this] { rgRangeClick(); }));
    connect(rbSubRange, &QRadioButton::clicked, this, guarded([this] { rgRangeClick(); }));
    cbFavorites = new QCheckBox(QStringLiteral("Fa&vorites"), inner);
    cbFavorites->setObjectName(QStringLiteral("cbFavorites"));
    cbFavorites->setToolTip(QStringLiteral("Parts included in favorities list - set in Global parts settings"));
    connect(cbFavorites, &QCheckBox::clicked, this, guarded([this] { cbFavoritesClick(); }));
    mode = new QLabel(inner);
    mode->setObjectName(QStringLiteral("mode"));
    modeSub = new QLabel(inner);
    modeSub->setObjectName(QStringLiteral("modeSub"));
    auto* states = new QHBoxLayout;
    states->addWidget(mode);
    states->addWidget(modeSub);
    grid->addWidget(rgRange, 1, 0);
    grid->addWidget(cbFavorites, 1, 1);
    grid->addLayout(states, 2, 0);
    return scroll;
}

void ManufacturersPage::bindLists(TDataModuleMan* data)
{
    Query* man = data ? &data->qryManWide : nullptr;
    Query* sub = data ? &data->qryManSub : nullptr;
    dbGridManWide->setQuery(man);
    dbNavManWide->setQuery(man);
    dbGridManRange->setQuery(sub);
    dbNavManSub->setQuery(sub);
    for (FieldBinder* b : m_manBinders)
        b->setQuery(man);
    for (FieldBinder* b : m_rangeBinders)
        b->setQuery(sub);
    for (FieldBinder* b : m_switchBinders) {
        if (auto* lookup = qobject_cast<LookupComboBinder*>(b))
            lookup->setList(data ? &data->qrySupplier : nullptr);
    }
    if (!data)
        return;
    for (const auto& c : m_listConnections)
        disconnect(c);
    m_listConnections.clear();
    for (Query* q : {man, sub}) {
        m_listConnections << connect(q, &Query::stateChanged, this, [this] { showStates(); })
                          << connect(q, &Query::currentRowChanged, this, [this] { showFavorite(); })
                          << connect(q, &Query::rowsReset, this, [this] { showFavorite(); });
    }
}

void ManufacturersPage::pageEnter()
{
    if (!m_form.ManData)
        m_form.ManData = new TDataModuleMan(ConnectionParams::fromSession(m_form.session()), &m_form);
    TDataModuleMan& data = *m_form.ManData;
    if (!TfrmDatabase::connectionCheck(data.connected()))
        return;
    bindLists(&data);
    // The supplier and discount boxes start on the manufacturer, whatever rgRange shows.
    for (FieldBinder* b : m_switchBinders)
        b->setQuery(&data.qryManWide);
    data.OpenManufacturerList();
    data.qryManSub.close();
    data.qryManSub.open();
    data.qrySupplier.close();
    data.qrySupplier.open();
    showStates();
    showFavorite();
}

bool ManufacturersPage::pageLeave()
{
    TDataModuleMan* data = m_form.ManData;
    if (!data || !data->connected())
        return true;
    if (!saveOrDiscardPending({&data->qryManWide, &data->qryManSub}))
        return false;
    data->dbData.commit();
    return true;
}

Query* ManufacturersPage::selectedRow() const
{
    TDataModuleMan* data = m_form.ManData;
    if (!data)
        return nullptr;
    Query* q = rbSubRange->isChecked() ? &data->qryManSub : &data->qryManWide;
    return q->active() && !q->isEmpty() ? q : nullptr;
}

void ManufacturersPage::rgRangeClick()
{
    TDataModuleMan* data = m_form.ManData;
    if (!data)
        return;
    Query* target = rbSubRange->isChecked() ? &data->qryManSub : &data->qryManWide;
    for (FieldBinder* b : m_switchBinders)
        b->setQuery(target);
    showFavorite();
}

void ManufacturersPage::showFavorite()
{
    if (m_form.activePage() != TfrmDatabase::Manufacturers)
        return;
    const Query* q = selectedRow();
    cbFavorites->setChecked(q && q->field(QStringLiteral("FAVORITE")).asInteger() == 1);
}

void ManufacturersPage::cbFavoritesClick()
{
    Query* q = selectedRow();
    if (!q)
        return;
    const bool favorite = cbFavorites->isChecked();   // before the edit shows the stored value again
    if (!q->editing())
        q->edit();
    q->field(QStringLiteral("FAVORITE")).setAsInteger(favorite ? 1 : 0);
    cbFavorites->setChecked(favorite);
}

void ManufacturersPage::edManShortDescExit()
{
    if (m_form.ManData)
        m_form.ManData->PushShortDescToRanges(edManShortDesc->text());
}

void ManufacturersPage::showStates()
{
    TDataModuleMan* data = m_form.ManData;
    const auto show = [](QLabel* label, const Query* q) {
        QString text;
        switch (q ? q->state() : Query::State::Inactive) {
        case Query::State::Edit: text = QStringLiteral("Editing"); break;
        case Query::State::Insert: text = QStringLiteral("Inserting"); break;
        case Query::State::Browse: text = QStringLiteral("Browse"); break;
        default: break;
        }
        label->setText(text);
        label->setStyleSheet(text == QLatin1String("Browse") ? QStringLiteral("color: black") : QStringLiteral("color: red"));
    };
    show(mode, data ? &data->qryManWide : nullptr);
    show(modeSub, data ? &data->qryManSub : nullptr);
    // A saved manufacturer keeps its code; only a new one's is typed.
    edManCode->setReadOnly(!data || data->qryManWide.state() != Query::State::Insert);
}

void ManufacturersPage::ActionDbManSearchExecute()
{
    if (m_form.ManData && m_form.ManData->connected())
        m_form.ManData->SearchManufacturers(edSearch->text());
}

bool ManufacturersPage::pageKey(const QKeyEvent& event)
{
    QWidget* focus = nullptr;
    switch (event.key()) {
    case Qt::Key_F2: focus = dbGridManWide; break;
    case Qt::Key_F3: focus = dbGridManRange; break;
    case Qt::Key_F4: focus = dbNavManWide; break;
    case Qt::Key_F5: focus = dbNavManSub; break;
    default: break;
    }
    if (focus)
        focus->setFocus();
    return focus != nullptr;
}

QAction* ManufacturersPage::altCommand(int key) const
{
    return key == Qt::Key_S ? ActionDbManSearch : mailOrHelp(key, ActionDbManHelp);
}

QString ManufacturersPage::emailAddress() const
{
    return emailOf(edManEmail);
}

bool ManufacturersPage::eventFilter(QObject* watched, QEvent* event)
{
    // Entering a grid selects the row the supplier and discount boxes edit.
    if (event->type() == QEvent::FocusIn && (watched == dbGridManWide || watched == dbGridManRange)) {
        (watched == dbGridManWide ? rbMain : rbSubRange)->setChecked(true);
        runGuarded([this] { rgRangeClick(); });
    }
    return ListPage::eventFilter(watched, event);
}
