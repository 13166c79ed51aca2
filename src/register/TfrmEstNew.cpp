/*
 * Builds the new-estimate dialog: number and estimator, start and required dates, client and site
 * address boxes with search lists and add buttons, a note and a trade-or-net choice. FormCreate
 * connects the data modules and reads the defaults, which set trade or net there. On first
 * showing, FormShow uses the same defaults to decide whether the number is typed by hand. On OK,
 * chooseEstimateNumber settles the number, CreateEstimate writes the header gathered from the
 * boxes, and the dialog is accepted. The address-book helpers check, add and copy entries through
 * each module's queries, and eventFilter routes Enter, Alt+S, Insert and leaving the number box to
 * the handlers.
 */
#include "register/TfrmEstNew.h"

#include "data/ConnectionParams.h"
#include "data/DbGrid.h"
#include "platform/Desktop.h"
#include "platform/HelpKey.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "shared/AddressBook.h"
#include "shared/EstimateNumberEntry.h"
#include "shared/EstimateNumbering.h"
#include "data/RunInTransaction.h"
#include "shared/TDataModuleCustomer.h"
#include "shared/TDataModuleSite.h"
#include "shared/TDataModulebrwEstimate.h"
#include "platform/UpperCaseInput.h"
#include "shared/PickLists.h"
#include "shared/TDataModuleData.h"
#include "data/SessionState.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Used only to ask whether the exact name exists; nameTaken reads none of the selected columns.
const QString CustomerNameCheckSql =
    QStringLiteral("Select Name, ID, Area_ID, CONTRACT_TYPE From Customer Where Name = :Name Order By Name");
const QString SiteNameCheckSql =
    QStringLiteral("Select Name, ID, Area_ID, CONTRACT_TYPE, VISIT From Site Where Name = :Name Order By Name");

// Address-book columns and the boxes that show them.
using BoxMap = QList<std::pair<const char*, QLineEdit*>>;

bool isYes(Dialogs::Button answer)
{
    return answer == Dialogs::Yes;
}

Dialogs::Button askYesNo(const char* text)
{
    // Yes is the default button, so Enter answers yes.
    return Dialogs::message(Dialogs::Kind::Information, QString::fromUtf8(text), Dialogs::Yes | Dialogs::No,
                            Dialogs::Yes);
}

// Whether an entry of that exact name is in the address book, read through its lookup query.
bool nameTaken(AddressBook& book, const QString& checkSql, const QString& name)
{
    // The lookup query is borrowed: closed, given the check SQL, opened and closed again, so
    // whatever it held before is gone afterwards. The lambda's answer comes back as
    // runInTransaction's return value.
    return runInTransaction(book.dbData, [&] {
        book.lookup.close();
        book.lookup.setSql(checkSql);
        book.lookup.param(QStringLiteral("Name")).setAsString(name);
        book.lookup.open();
        // Any row means the name is taken. The match is on the whole name as passed, spaces
        // included, so " Smith" and "Smith" differ.
        const bool taken = !book.lookup.isEmpty();
        book.lookup.close();
        return taken;
    });
}

// Appends an entry made from the boxes and posts it; the address book joins the contact from the
// name parts when any is filled, and writes and commits the entry at once. When the write fails the
// entry is dropped from the list again (the boxes still hold it) and the error raised.
void addEntry(AddressBook& book, const BoxMap& boxes)
{
    Query& list = book.list;
    // The list is opened on demand so that a row can be appended to it.
    if (!list.active()) {
        list.prepare();
        list.open();
    }
    try {
        list.append();
        for (const auto& [column, box] : boxes)
            list.field(QString::fromLatin1(column)).setAsString(box->text());
        list.post();
    } catch (...) {
        list.cancelUpdates();
        throw;
    }
}

// What the address book holds is taken whole: a box that is shorter than the entry's text is
// widened to it rather than cutting it.
void copyEntry(const Query& list, const BoxMap& boxes)
{
    // With no open list or no current row, nothing is copied and the boxes keep what they hold.
    if (!list.active() || list.isEmpty())
        return;
    for (const auto& [column, box] : boxes) {
        const QString text = list.field(QString::fromLatin1(column)).asString();
        // The limit only grows. A 60-character address in a 50-character box raises the limit to
        // 60; a 10-character one leaves it at 50.
        box->setMaxLength(std::max(box->maxLength(), static_cast<int>(text.size())));
        box->setText(text);
    }
}

} // namespace

TfrmEstNew::TfrmEstNew(SessionState& session, QWidget* parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("frmEstNew"));
    HelpKey::setHelpContext(this, HelpContext);
    setWindowTitle(QStringLiteral("New Estimate"));
    createControls();
    // The bool from FormCreate is dropped; connected() tells the caller whether the browse module
    // got a connection.
    FormCreate();
}

TfrmEstNew::~TfrmEstNew() = default;

bool TfrmEstNew::connected() const
{
    return BrowseData && BrowseData->connected();
}

// --- controls -----------------------------------------------------------------------------------

QLineEdit* TfrmEstNew::addEdit(const QString& objectName, int maxLength, const QString& hint)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    edit->setMaxLength(maxLength);
    // For the first- and last-name boxes, which have no label of their own, the tool tip is the
    // only hint.
    edit->setToolTip(hint);
    return edit;
}

void TfrmEstNew::createControls()
{
    edEstimate = addEdit(QStringLiteral("edEstimate"), MaxEstimateNumberLength);
    edEstimate->setValidator(new UpperCaseInput(edEstimate));
    // Disabled to match Auto, which starts ticked; cbAutoClick keeps the two in step afterwards.
    edEstimate->setEnabled(false);
    edEstimate->setMaximumWidth(120);
    // Watched so that leaving the box checks whether the number is already taken.
    edEstimate->installEventFilter(this);
    cbAuto = new QCheckBox(QStringLiteral("Auto"), this);
    cbAuto->setObjectName(QStringLiteral("cbAuto"));
    cbAuto->setToolTip(QStringLiteral("Estimate numbering"));
    cbAuto->setChecked(true);
    // clicked fires only on the user's click, not on setChecked, which is why FormShow calls
    // cbAutoClick itself.
    connect(cbAuto, &QCheckBox::clicked, this, guarded([this] { cbAutoClick(); }));
    edEstimator = addEdit(QStringLiteral("edEstimator"), 25);
    const auto dateEdit = [this](const QString& name) {
        auto* edit = new QDateEdit(QDate::currentDate(), this);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        return edit;
    };
    // Both dates start at today.
    edDateStart = dateEdit(QStringLiteral("edDateStart"));
    edDateRequired = dateEdit(QStringLiteral("edDateRequired"));

    edCName = addEdit(QStringLiteral("edCName"), 50, QStringLiteral("Alt+S to search for existing client"));
    edCAdd1 = addEdit(QStringLiteral("edCAdd1"), 50);
    edCAdd2 = addEdit(QStringLiteral("edCAdd2"), 25);
    edCTown = addEdit(QStringLiteral("edCTown"), 25);
    edCCounty = addEdit(QStringLiteral("edCCounty"), 25);
    edCPostCode = addEdit(QStringLiteral("edCPostCode"), 25);
    edCPhone = addEdit(QStringLiteral("edCPhone"), 25);
    edCFax = addEdit(QStringLiteral("edCFax"), 25);
    edCEmail = addEdit(QStringLiteral("edCEmail"), 50);
    edCTitle = addEdit(QStringLiteral("edCTitle"), 4, QStringLiteral("Title"));   // "Miss", as the column holds
    edCFirst_Name = addEdit(QStringLiteral("edCFirst_Name"), 25, QStringLiteral("First name"));
    edCLast_Name = addEdit(QStringLiteral("edCLast_Name"), 25, QStringLiteral("Last name"));

    edSName = addEdit(QStringLiteral("edSName"), 50, QStringLiteral("Alt+S to search for existing site"));
    edSAdd1 = addEdit(QStringLiteral("edSAdd1"), 50);
    edSAdd2 = addEdit(QStringLiteral("edSAdd2"), 25);
    edSTown = addEdit(QStringLiteral("edSTown"), 25);
    edSCounty = addEdit(QStringLiteral("edSCounty"), 25);
    edSPostCode = addEdit(QStringLiteral("edSPostCode"), 25);
    edSPhone = addEdit(QStringLiteral("edSPhone"), 25);
    edSFax = addEdit(QStringLiteral("edSFax"), 25);
    edSContact = addEdit(QStringLiteral("edSContact"), 25);
    edSEmail = addEdit(QStringLiteral("edSEmail"), 50);
    // Every address box reports keys to eventFilter, for Alt+S in the name boxes and Insert in any
    // of them. The client title and name-part boxes are not watched.
    for (QLineEdit* box : {edCName, edCAdd1, edCAdd2, edCTown, edCCounty, edCPostCode, edCPhone, edCFax, edCEmail,
                           edSName, edSAdd1, edSAdd2, edSTown, edSCounty, edSPostCode, edSPhone, edSFax, edSContact,
                           edSEmail})
        box->installEventFilter(this);

    edNote = new QPlainTextEdit(this);
    edNote->setObjectName(QStringLiteral("edNote"));
    edNote->setToolTip(QStringLiteral("Any relevent details"));
    // Tab leaves the note instead of typing a tab, so the form can be tabbed through.
    edNote->setTabChangesFocus(true);

    // Every Alt letter of the dialog leads to one place only, and none takes OK's, Cancel's, Help's
    // or the search's.
    auto* tradeNetBox = new QGroupBox(QStringLiteral("Trade or Net of Disco&unt"), this);
    tradeNetBox->setToolTip(QStringLiteral("Use Full Trade Prices or Price Net of Discounts"));
    edTradeNet = new QButtonGroup(this);
    edTradeNet->setObjectName(QStringLiteral("edTradeNet"));
    auto* tradeNetLayout = new QHBoxLayout(tradeNetBox);
    // The button ids are the Trade and Net values, so checkedId() maps straight back to them.
    for (const auto& [id, text] : {std::pair{Trade, QStringLiteral("Trade")}, std::pair{Net, QStringLiteral("Net")}}) {
        auto* button = new QRadioButton(text, tradeNetBox);
        edTradeNet->addButton(button, id);
        tradeNetLayout->addWidget(button);
    }
    // Net is the starting choice; FormCreate switches to Trade when the defaults say so.
    edTradeNet->button(Net)->setChecked(true);

    luCustomer = createPickList(this, QStringLiteral("luCustomer"), this);
    luSite = createPickList(this, QStringLiteral("luSite"), this);
    // A double click copies the chosen entry into the boxes; Enter in the list does the same
    // through handleKey.
    connect(luCustomer, &QAbstractItemView::doubleClicked, this, guarded([this] { luCustomerDblClick(); }));
    connect(luSite, &QAbstractItemView::doubleClicked, this, guarded([this] { luSiteDblClick(); }));

    const auto speedButton = [this](const QString& name, const QString& text, const QString& hint, auto handler) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(hint);
        // The buttons take no focus, so clicking one leaves focus in the box being typed and
        // causes no focus-out from the number box.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, guarded(handler));
        return button;
    };
    btnSearchCustomers = speedButton(QStringLiteral("btnSearchCustomers"), QStringLiteral("..."),
                                     QStringLiteral("Search (Alt+S from client name)"),
                                     [this] { btnSearchCustomersClick(); });
    btnSearchSites = speedButton(QStringLiteral("btnSearchSites"), QStringLiteral("..."),
                                 QStringLiteral("Search (Alt+S from site name)"), [this] { btnSearchSitesClick(); });
    btnClientInsert = speedButton(QStringLiteral("btnClientInsert"), QStringLiteral("+"),
                                  QStringLiteral("Add New Address to Clients database"),
                                  [this] { btnClientInsertClick(); });
    btnSiteInsert = speedButton(QStringLiteral("btnSiteInsert"), QStringLiteral("+"),
                                QStringLiteral("Add New Address to Sites database"), [this] { btnSiteInsertClick(); });

    // Layout: number and dates on top, client and site side by side, note and pricing below.
    auto* top = new QFormLayout;
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(edEstimate);
    numberRow->addWidget(cbAuto);
    numberRow->addStretch(1);
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    top->addRow(label(QStringLiteral("&Estimate "), edEstimate), numberRow);
    top->addRow(label(QStringLiteral("Est&imator"), edEstimator), edEstimator);
    auto* dates = new QHBoxLayout;
    dates->addWidget(label(QStringLiteral("S&tarted"), edDateStart));
    dates->addWidget(edDateStart);
    dates->addWidget(label(QStringLiteral("Re&quired"), edDateRequired));
    dates->addWidget(edDateRequired);
    top->addRow(dates);

    // The name box takes the spare width; the search and add buttons keep their size.
    const auto nameRow = [](QLineEdit* name, QToolButton* search, QToolButton* insert) {
        auto* row = new QHBoxLayout;
        row->addWidget(name, 1);
        row->addWidget(search);
        row->addWidget(insert);
        return row;
    };
    auto* client = new QGroupBox(QStringLiteral("C&lient Details"), this);
    auto* clientForm = new QFormLayout(client);
    clientForm->addRow(label(QStringLiteral("N&ame"), edCName), nameRow(edCName, btnSearchCustomers, btnClientInsert));
    clientForm->addRow(luCustomer);
    clientForm->addRow(label(QStringLiteral("Add&ress"), edCAdd1), edCAdd1);
    clientForm->addRow(QString(), edCAdd2);
    clientForm->addRow(QStringLiteral("Town"), edCTown);
    clientForm->addRow(QStringLiteral("County"), edCCounty);
    clientForm->addRow(QStringLiteral("Post Code"), edCPostCode);
    clientForm->addRow(label(QStringLiteral("&Phone"), edCPhone), edCPhone);
    clientForm->addRow(label(QStringLiteral("&Fax"), edCFax), edCFax);
    clientForm->addRow(label(QStringLiteral("E&Mail"), edCEmail), edCEmail);
    auto* contact = new QHBoxLayout;
    // Stretch factors 1, 3 and 3 keep the four-character title narrow beside the two name parts.
    contact->addWidget(edCTitle, 1);
    contact->addWidget(edCFirst_Name, 3);
    contact->addWidget(edCLast_Name, 3);
    clientForm->addRow(label(QStringLiteral("Contact"), edCTitle), contact);

    auto* site = new QGroupBox(QStringLiteral("Site &Details"), this);
    auto* siteForm = new QFormLayout(site);
    siteForm->addRow(QStringLiteral("Name"), nameRow(edSName, btnSearchSites, btnSiteInsert));
    siteForm->addRow(luSite);
    siteForm->addRow(QStringLiteral("Address"), edSAdd1);
    siteForm->addRow(QString(), edSAdd2);
    siteForm->addRow(QStringLiteral("Town"), edSTown);
    siteForm->addRow(QStringLiteral("County"), edSCounty);
    siteForm->addRow(QStringLiteral("Post Code"), edSPostCode);
    siteForm->addRow(QStringLiteral("Phone"), edSPhone);
    siteForm->addRow(QStringLiteral("Fax"), edSFax);
    siteForm->addRow(QStringLiteral("Contact"), edSContact);
    siteForm->addRow(QStringLiteral("EMail"), edSEmail);

    auto* addresses = new QHBoxLayout;
    addresses->addWidget(client, 1);
    addresses->addWidget(site, 1);

    auto* bottom = new QHBoxLayout;
    auto* noteColumn = new QVBoxLayout;
    noteColumn->addWidget(label(QStringLiteral("&Note:"), edNote));
    noteColumn->addWidget(edNote);
    bottom->addLayout(noteColumn, 1);
    bottom->addWidget(tradeNetBox);

    createActions();
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addActions({ActionOK, ActionCancel, ActionHelp});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(addresses);
    layout->addLayout(bottom);
    layout->addWidget(bar);
}

void TfrmEstNew::createActions()
{
    const auto action = [this](const QString& name, const QString& text, const QKeySequence& key, auto handler) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, guarded(handler));
        addAction(a);
        return a;
    };
    ActionOK = action(QStringLiteral("ActionOK"), QStringLiteral("&OK"), QKeySequence(Qt::ALT | Qt::Key_O),
                      [this] { OKBtnClick(); });
    ActionCancel = action(QStringLiteral("ActionCancel"), QStringLiteral("&Cancel"),
                          QKeySequence(Qt::ALT | Qt::Key_C), [this] { BtnCancelClick(); });
    ActionHelp = action(QStringLiteral("ActionHelp"), QStringLiteral("&Help"), QKeySequence(Qt::ALT | Qt::Key_H),
                        [this] { ActionHelpExecute(); });
}

// --- creation and showing ---------------------------------------------------------------------------

bool TfrmEstNew::FormCreate()
{
    const ConnectionParams params = ConnectionParams::fromSession(m_session);
    BrowseData = new TDataModulebrwEstimate(params, this);
    // When the browse connection fails, FormCreate stops here and LookupData stays null; FormShow
    // checks for that.
    if (!BrowseData->connectedOrReported())
        return false;
    LookupData = new TDataModuleData(params, this);
    CustomerData = new TDataModuleCustomer(params, this);
    SiteData = new TDataModuleSite(params, this);
    bindPickList(luCustomer, CustomerData->qryCustomer);
    bindPickList(luSite, SiteData->qrySite);

    return runGuarded([this] {
        // Without the lookup connection, the defaults are not read and the choice stays Net.
        // FormShow then finds no open defaults and keeps automatic numbering.
        if (!LookupData->dbData.connected())
            return;
        Query& defaults = LookupData->qryDefault;
        // Closed and reopened so the defaults are read afresh.
        defaults.close();
        defaults.open();
        // Only the exact value "T" selects Trade; anything else, empty included, keeps Net.
        if (defaults.field(QStringLiteral("NETORTRADE")).asString() == QLatin1String("T"))
            edTradeNet->button(Trade)->setChecked(true);
    });
}

void TfrmEstNew::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing runs FormShow, so later shows do not move focus or reset numbering
    // again.
    if (!m_shown) {
        m_shown = true;
        runGuarded([this] { FormShow(); });
    }
}

void TfrmEstNew::FormShow()
{
    const Query* defaults = LookupData ? &LookupData->qryDefault : nullptr;
    // Manual numbering needs all of these: the module, an open defaults query with a row, and
    // AUTO_ESTIMATE_NO equal to 0. Any missing piece means automatic numbering.
    const bool manual = defaults && defaults->active() && !defaults->isEmpty()
        && defaults->field(QStringLiteral("AUTO_ESTIMATE_NO")).asInteger() == 0;
    if (manual) {
        cbAuto->setChecked(false);
        // setChecked does not emit clicked, so the handler is called here to enable the number
        // box.
        cbAutoClick();
        edEstimate->setFocus();
    } else {
        edEstimator->setFocus();   // the number comes by itself: the estimator is the first thing to type
    }
}

void TfrmEstNew::ActionHelpExecute()
{
    showHelpContext(QStringLiteral("Brenvo"), HelpContext);
}

// --- numbering ------------------------------------------------------------------------------------

void TfrmEstNew::cbAutoClick()
{
    // When Auto is ticked, the box is disabled and emptied, because the number will be drawn. When
    // unticked, the box is enabled and keeps whatever it held.
    edEstimate->setEnabled(!cbAuto->isChecked());
    if (cbAuto->isChecked())
        edEstimate->clear();
}

void TfrmEstNew::edEstimateExit()
{
    // Surrounding spaces are ignored for the check, and an entry of only spaces counts as empty
    // and is not checked.
    const QString number = edEstimate->text().trimmed();
    if (number.isEmpty() || !estimateNumberTaken(BrowseData->dbEstimate, number))
        return;
    // The taken number is cleared whatever the answer, so it cannot reach OK.
    edEstimate->clear();
    // Yes sends the user back to type another number; No closes the whole dialog as cancelled.
    if (isYes(askYesNo(EstimateExistsMessage)))
        edEstimate->setFocus();
    else
        reject();
}

// --- OK and Cancel --------------------------------------------------------------------------------

NewEstimateHeader TfrmEstNew::header() const
{
    NewEstimateHeader h;
    h.estimate = edEstimate->text();
    h.estimator = edEstimator->text();
    h.dateStart = edDateStart->date();
    h.dateRequired = edDateRequired->date();
    // Both arrays list the same six parts in the same order, so index i means the same part for
    // client and site. For example, index 3 is the town.
    const QLineEdit* client[] = {edCName, edCAdd1, edCAdd2, edCTown, edCCounty, edCPostCode};
    const QLineEdit* site[] = {edSName, edSAdd1, edSAdd2, edSTown, edSCounty, edSPostCode};
    // Only these six parts of each address go into the header; phone, fax, e-mail and the site
    // contact stay in the boxes.
    for (int i = 0; i < 6; ++i) {
        h.client[i] = client[i]->text();
        h.site[i] = site[i]->text();
    }
    h.clientTitle = edCTitle->text();
    h.clientFirstName = edCFirst_Name->text();
    h.clientLastName = edCLast_Name->text();
    h.note = edNote->toPlainText();
    // trade is true only while the Trade button is checked.
    h.trade = edTradeNet->checkedId() == Trade;
    return h;
}

void TfrmEstNew::OKBtnClick()
{
    // An empty number means none was settled; the dialog stays open and nothing is written.
    if (chooseEstimateNumber(*this, cbAuto, edEstimate, BrowseData->dbEstimate).isEmpty())
        return;
    // A failure is shown and the dialog stays open; with automatic numbering the next OK draws a
    // new number, since the one shown may be used up.
    CreateEstimate(BrowseData->dbEstimate, header());
    // Reached only when CreateEstimate returned without throwing.
    accept();
}

void TfrmEstNew::BtnCancelClick()
{
    reject();
}

void TfrmEstNew::reject()
{
    // Every rejection, whether by Cancel, Escape or edEstimateExit, empties the number box before
    // the dialog closes.
    edEstimate->clear();
    QDialog::reject();
}

void TfrmEstNew::done(int result)
{
    // Set before the dialog hides, so the focus-out caused by closing does not run the
    // taken-number check.
    m_closing = true;
    QDialog::done(result);
}

// --- address books --------------------------------------------------------------------------------

void TfrmEstNew::btnClientInsertClick()
{
    const QString name = edCName->text();
    // A name of only spaces counts as blank. Any other name is checked and saved exactly as typed,
    // spaces included.
    if (name.trimmed().isEmpty()) {
        Dialogs::information(QString::fromUtf8(BlankCustomerMessage));
        edCName->setFocus();
        return;
    }
    // An existing entry with the exact name stops the add, and the boxes are left for the user to
    // change.
    if (nameTaken(*CustomerData, CustomerNameCheckSql, name)) {
        Dialogs::message(Dialogs::Kind::Information, QString::fromUtf8(CustomerExistsMessage), Dialogs::Ok,
                         Dialogs::Ok);
        edCName->setFocus();
        return;
    }
    // Twelve columns, each paired with the client box that supplies it, the title and name parts
    // included.
    addEntry(*CustomerData,
             {{"NAME", edCName}, {"ADD1", edCAdd1}, {"ADD2", edCAdd2}, {"TOWN", edCTown}, {"COUNTY", edCCounty},
              {"POSTCODE", edCPostCode}, {"PHONE", edCPhone}, {"FAX", edCFax}, {"EMAIL", edCEmail},
              {"TITLE", edCTitle}, {"FIRST_NAME", edCFirst_Name}, {"LAST_NAME", edCLast_Name}});
}

void TfrmEstNew::btnSiteInsertClick()
{
    const QString name = edSName->text();
    if (name.trimmed().isEmpty()) {
        Dialogs::information(QString::fromUtf8(BlankSiteMessage));
        edSName->setFocus();
        return;
    }
    if (nameTaken(*SiteData, SiteNameCheckSql, name)) {
        Dialogs::message(Dialogs::Kind::Information, QString::fromUtf8(SiteExistsMessage), Dialogs::Ok, Dialogs::Ok);
        edSName->setFocus();
        return;
    }
    // The site has no title or names here, so the address book keeps the contact as typed.
    addEntry(*SiteData,
             {{"NAME", edSName}, {"ADD1", edSAdd1}, {"ADD2", edSAdd2}, {"TOWN", edSTown}, {"COUNTY", edSCounty},
              {"POSTCODE", edSPostCode}, {"PHONE", edSPhone}, {"FAX", edSFax}, {"CONTACT", edSContact},
              {"EMAIL", edSEmail}});
}

void TfrmEstNew::btnSearchCustomersClick()
{
    // Alt+S in the client name box leads here too, through handleKey.
    togglePickList(luCustomer, CustomerData->qryCustomer);
}

void TfrmEstNew::btnSearchSitesClick()
{
    togglePickList(luSite, SiteData->qrySite);
}

void TfrmEstNew::luCustomerDblClick()
{
    copyEntry(CustomerData->qryCustomer,
              {{"NAME", edCName}, {"ADD1", edCAdd1}, {"ADD2", edCAdd2}, {"TOWN", edCTown}, {"COUNTY", edCCounty},
               {"POSTCODE", edCPostCode}, {"PHONE", edCPhone}, {"FAX", edCFax}, {"EMAIL", edCEmail},
               {"FIRST_NAME", edCFirst_Name}, {"LAST_NAME", edCLast_Name}, {"TITLE", edCTitle}});
    // The list is hidden and focus returns to the name box, where Alt+S reaches the list again.
    luCustomer->hide();
    edCName->setFocus();
}

void TfrmEstNew::luSiteDblClick()
{
    copyEntry(SiteData->qrySite,
              {{"NAME", edSName}, {"ADD1", edSAdd1}, {"ADD2", edSAdd2}, {"TOWN", edSTown}, {"COUNTY", edSCounty},
               {"POSTCODE", edSPostCode}, {"PHONE", edSPhone}, {"FAX", edSFax}, {"CONTACT", edSContact},
               {"EMAIL", edSEmail}});
    luSite->hide();
    edSName->setFocus();
}

// --- keys and focus -------------------------------------------------------------------------------

bool TfrmEstNew::handleKey(QObject* watched, const QKeyEvent* key)
{
    // Both the main Return key and the keypad Enter count.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter in a list copies the entry as a double click would, and is consumed so that no other
    // widget sees it.
    if (enter && watched == luCustomer) {
        runGuarded([this] { luCustomerDblClick(); });
        return true;
    }
    if (enter && watched == luSite) {
        runGuarded([this] { luSiteDblClick(); });
        return true;
    }
    // Only Alt+S with no other modifier counts. In any box other than the two name boxes, it is
    // not handled and passes on.
    if (key->key() == Qt::Key_S && key->modifiers() == Qt::AltModifier) {
        if (watched == edCName)
            runGuarded([this] { btnSearchCustomersClick(); });
        else if (watched == edSName)
            runGuarded([this] { btnSearchSitesClick(); });
        else
            return false;
        return true;
    }
    // Insert with no modifier adds the entry of whichever group the box belongs to. With a
    // modifier, for example Shift+Insert, the key is left to the box.
    if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
        const QList<QObject*> clientBoxes{edCName, edCAdd1, edCAdd2, edCTown, edCCounty, edCPostCode,
                                          edCPhone, edCFax, edCEmail};
        const QList<QObject*> siteBoxes{edSName, edSAdd1, edSAdd2,  edSTown, edSCounty,
                                        edSPostCode, edSPhone, edSFax, edSContact, edSEmail};
        if (clientBoxes.contains(watched))
            runGuarded([this] { btnClientInsertClick(); });
        else if (siteBoxes.contains(watched))
            runGuarded([this] { btnSiteInsertClick(); });
        else
            return false;
        return true;
    }
    // Any other key is left to the box.
    return false;
}

bool TfrmEstNew::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (handleKey(watched, static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the window or opening a popup is not leaving the box.
        const bool left = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        // The check runs only while the box is enabled (manual numbering) and the dialog is not
        // closing; with Auto ticked there is no typed number to check.
        if (watched == edEstimate && left && edEstimate->isEnabled() && !m_closing)
            runGuarded([this] { edEstimateExit(); });
        break;
    }
    default:
        break;
    }
    // Keys that handleKey took are consumed above; every other event goes on to the base class
    // filter.
    return QDialog::eventFilter(watched, event);
}
