/*
 * Builds the delete window: a read-only grid over the estimate browse query, a box of search
 * criteria and a toolbar of actions. searchSql turns the criteria into a Header query whose result
 * replaces the grid's rows. Edits, lookup clicks and key releases rerun that search when the
 * session allows auto-search. Deleting reads the highlighted numbers first and sets aside any that
 * the isOpen callback reports. It then deletes the rest one by one and reruns the same search, so
 * the grid shows what is left. createControls must run before FormCreate, which binds the grid and
 * lookups that createControls made.
 */
#include "register/TfrmEstDelete.h"

#include "data/ConnectionParams.h"
#include "data/DbGrid.h"
#include "platform/Desktop.h"
#include "platform/HelpKey.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "register/EstimateDeletion.h"
#include "platform/UpperCaseInput.h"
#include "register/RegisterWidgets.h"
#include "shared/PickLists.h"
#include "shared/TDataModuleCustomer.h"
#include "shared/TDataModuleSite.h"
#include "shared/TDataModulebrwEstimate.h"
#include "data/SessionState.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The Header column that identifies a row; both the grid's first column and selectedEstimates look
// it up by this name.
const QString EstimateField = QStringLiteral("ESTIMATE");

} // namespace

TfrmEstDelete::TfrmEstDelete(SessionState& session, EstimateIsOpen isOpen, QWidget* parent)
    : QDialog(parent), m_session(session), m_isOpen(std::move(isOpen))
{
    setObjectName(QStringLiteral("frmEstDelete"));
    HelpKey::setHelpContext(this, HelpContext);
    setWindowTitle(QStringLiteral("Select Estimate to Delete"));
    resize(800, 500);
    // Controls come first: FormCreate binds the grid and lookups made here, and its closing search
    // reads the criteria boxes.
    createControls();
    // Its result is dropped; connected() is what the caller checks to learn whether the browse
    // module got a connection.
    FormCreate();
}

TfrmEstDelete::~TfrmEstDelete() = default;

bool TfrmEstDelete::connected() const
{
    // The null test covers the browse module not having been made; otherwise the module's own
    // connection decides.
    return BrowseData && BrowseData->connected();
}

// --- controls -----------------------------------------------------------------------------------

void TfrmEstDelete::createControls()
{
    DBGrid1 = new DbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    // Whole rows are chosen, several at once with Ctrl or Shift, which is what selectedEstimates
    // reads back.
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setToolTip(QStringLiteral("Make selection with arrow on left"));
    // Column 0 is the Estimate column, the first in the list FormCreate sets. The delegate is
    // parented to the grid, so it lives as long as the grid.
    DBGrid1->setItemDelegateForColumn(0, new NumberColumnDelegate(DBGrid1));

    const auto lineEdit = [this](const QString& name, int maxLength) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setMaxLength(maxLength);
        // Each box reports to this window's eventFilter, where a mouse press reruns the search and
        // a right press first empties the box.
        edit->installEventFilter(this);
        return edit;
    };
    edEstimate = lineEdit(QStringLiteral("edEstimate"), 7);
    edEstimate->setValidator(new UpperCaseInput(edEstimate));
    // No longer than the column it is compared with, so that typing on is never a database error.
    edEstimator = lineEdit(QStringLiteral("edEstimator"), 25);
    // Every keystroke in either box reruns the search when auto-search is on, so the grid follows
    // the text as it is typed.
    connect(edEstimate, &QLineEdit::textChanged, this, guarded([this] { RunAutoSearch(); }));
    connect(edEstimator, &QLineEdit::textChanged, this, guarded([this] { RunAutoSearch(); }));

    const auto lookup = [this](const QString& name) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        // Entering a lookup clears its choice, and a click or key release in it reruns the search;
        // see eventFilter.
        box->installEventFilter(this);
        return box;
    };
    dbluCustomer = lookup(QStringLiteral("dbluCustomer"));
    dbluSite = lookup(QStringLiteral("dbluSite"));
    // activated fires only on a user's choice, not on setCurrentIndex(-1) from eventFilter, so
    // clearing a lookup does not search by itself.
    connect(dbluCustomer, &QComboBox::activated, this, guarded([this] { dbluCustomerCloseUp(); }));
    connect(dbluSite, &QComboBox::activated, this, guarded([this] { dbluSiteCloseUp(); }));

    // The search starts wide: from the first of January 2000 up to today.
    edDateStart = new QDateEdit(QDate(2000, 1, 1), this);
    edDateStart->setObjectName(QStringLiteral("edDateStart"));
    edDateFinish = new QDateEdit(QDate::currentDate(), this);
    edDateFinish->setObjectName(QStringLiteral("edDateFinish"));
    for (QDateEdit* edit : {edDateStart, edDateFinish})
        edit->setCalendarPopup(true);

    auto* criteriaBox = new QGroupBox(this);
    auto* grid = new QGridLayout(criteriaBox);
    // Each criterion takes two layout columns, label then control, so criterion column c lands in
    // layout columns 2c and 2c+1. For example, Started After, at column 2, sits in layout columns
    // 4 and 5.
    const auto addCriterion = [this, grid](int row, int column, const QString& text, QWidget* control) {
        auto* label = new QLabel(text, this);
        // The buddy makes the label's Alt letter move focus to the control.
        label->setBuddy(control);
        grid->addWidget(label, row, column * 2);
        grid->addWidget(control, row, column * 2 + 1);
    };
    addCriterion(0, 0, QStringLiteral("&Estimate"), edEstimate);
    addCriterion(0, 1, QStringLiteral("Es&timator"), edEstimator);
    addCriterion(0, 2, QStringLiteral("Started A&fter"), edDateStart);
    addCriterion(1, 0, QStringLiteral("&Client"), dbluCustomer);
    addCriterion(1, 1, QStringLiteral("S&ite"), dbluSite);
    addCriterion(1, 2, QStringLiteral("And &Before"), edDateFinish);

    createActions();
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addActions({ActionSearch, ActionClear, ActionDelete, ActionHelp});

    auto* layout = new QVBoxLayout(this);
    // Stretch factor 1 gives the grid all spare height; the criteria box and toolbar keep their
    // natural size.
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(criteriaBox);
    layout->addWidget(bar);
}

void TfrmEstDelete::createActions()
{
    // Each action is added to the window as well as to the toolbar, so its Alt shortcut works from
    // any control in the window.
    const auto action = [this](const QString& name, const QString& text, int key, auto handler) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        // Alt plus the letter underlined in the text, for example Alt+D for &Delete.
        a->setShortcut(QKeySequence(Qt::ALT | key));
        connect(a, &QAction::triggered, this, guarded(handler));
        addAction(a);
        return a;
    };
    ActionSearch = action(QStringLiteral("ActionSearch"), QStringLiteral("&Search"), Qt::Key_S,
                          [this] { btnSearchClick(); });
    ActionClear = action(QStringLiteral("ActionClear"), QStringLiteral("C&lear"), Qt::Key_L,
                         [this] { btnClearClick(); });
    ActionDelete = action(QStringLiteral("ActionDelete"), QStringLiteral("&Delete"), Qt::Key_D,
                          [this] { btnDeleteClick(); });
    ActionHelp = action(QStringLiteral("ActionHelp"), QStringLiteral("&Help"), Qt::Key_H,
                        [this] { ActionHelpExecute(); });
}

bool TfrmEstDelete::FormCreate()
{
    const ConnectionParams params = ConnectionParams::fromSession(m_session);
    // Parented to the window, so it is released with it. It holds the browse query shown in the
    // grid and the estimate connection the deletes use.
    BrowseData = new TDataModulebrwEstimate(params, this);
    // Without a browse connection, FormCreate stops before the pick-list modules are made and the
    // grid is bound.
    if (!BrowseData->connectedOrReported())
        return false;
    SiteData = new TDataModuleSite(params, this);
    CustomerData = new TDataModuleCustomer(params, this);
    // The grid shows the browse query directly, so it displays whatever that query last opened.
    DBGrid1->setQuery(&BrowseData->qrybrwEstimate);
    // The Estimate column must stay first, because the number delegate sits on column 0. The
    // numbers are column widths.
    DBGrid1->setColumns({{EstimateField, 80, QStringLiteral("Estimate")},
                         {QStringLiteral("ESTIMATOR"), 100, QStringLiteral("Estimator")},
                         {QStringLiteral("DATESTART"), 95, QStringLiteral("Started")},
                         {QStringLiteral("DATEREQUIRED"), 95, QStringLiteral("Required")},
                         {QStringLiteral("CLIENT"), 150, QStringLiteral("Client")},
                         {QStringLiteral("SITE"), 150, QStringLiteral("Site")},
                         {QStringLiteral("NOTE"), 200, QStringLiteral("Note")}});
    bindPickList(dbluCustomer, CustomerData->qryCustomer);
    bindPickList(dbluSite, SiteData->qrySite);
    CustomerData->openPickList();
    SiteData->openPickList();
    // The first search runs through runGuarded and its result becomes FormCreate's. With
    // auto-search off, the grid stays empty until Search is used.
    return runGuarded([this] { RunAutoSearch(); });
}

void TfrmEstDelete::ActionHelpExecute()
{
    showHelpContext(QStringLiteral("Brenvo"), HelpContext);
}

// --- search ---------------------------------------------------------------------------------------

DeleteCriteria TfrmEstDelete::criteria() const
{
    DeleteCriteria c;
    c.estimate = edEstimate->text();
    c.estimator = edEstimator->text();
    // A lookup with nothing chosen (index -1, as eventFilter sets on entry) leaves its client or
    // site criterion empty.
    if (dbluCustomer->currentIndex() >= 0)
        c.client = dbluCustomer->currentText();
    if (dbluSite->currentIndex() >= 0)
        c.site = dbluSite->currentText();
    // Both dates are always taken, so the date range is part of every search.
    c.startedFrom = edDateStart->date();
    c.startedTo = edDateFinish->date();
    return c;
}

QString TfrmEstDelete::searchSql(const DeleteCriteria& c)
{
    // Conditions are added only for filled criteria, and the start-date condition always closes
    // the list, so the WHERE is never empty. With only an estimate and a client filled, the text
    // is the select, the ESTIMATE condition, AND, the Client condition, AND, then the date
    // condition.
    QStringList conditions;
    if (!c.estimate.isEmpty())
        conditions << QStringLiteral("ESTIMATE Starting With :ESTIMATE ");
    if (!c.estimator.isEmpty())
        conditions << QStringLiteral("ESTIMATOR Starting With :ESTIMATOR ");
    if (!c.client.isEmpty())
        conditions << QStringLiteral("Client = :CLIENT ");
    if (!c.site.isEmpty())
        conditions << QStringLiteral("Site = :SITE ");
    // The date condition text comes from the browse module, which also binds its parameters in
    // bindStartedBetween.
    conditions << QString::fromLatin1(TDataModulebrwEstimate::StartedBetweenCondition);
    return QStringLiteral("Select * from Header Where \n") + conditions.join(QStringLiteral("\nAND \n"));
}

void TfrmEstDelete::btnSearchClick()
{
    const DeleteCriteria c = criteria();
    Query& q = BrowseData->qrybrwEstimate;
    // The query is closed before its SQL is replaced.
    q.close();
    q.setSql(searchSql(c));
    // Only parameters that appear in the SQL are set. An empty criterion left its placeholder out,
    // so there is no parameter of that name to set.
    const auto set = [&q](const QString& name, const QVariant& value) {
        if (q.hasParam(name))
            q.param(name).setValue(value);
    };
    set(QStringLiteral("ESTIMATE"), c.estimate);
    set(QStringLiteral("ESTIMATOR"), c.estimator);
    set(QStringLiteral("CLIENT"), c.client);
    set(QStringLiteral("SITE"), c.site);
    TDataModulebrwEstimate::bindStartedBetween(q, c.startedFrom, c.startedTo);
    // Prepared once the SQL and values are in place, then opened, which replaces the grid's rows.
    q.prepare();
    q.open();
    clearHighlight();
}

void TfrmEstDelete::clearHighlight()
{
    // The grid selects the row it moves to; nothing counts as chosen until the user highlights it.
    DBGrid1->selectionModel()->clearSelection();
}

void TfrmEstDelete::RunAutoSearch()
{
    // Two checks are needed: the session switch, and a live browse connection. The edits' handlers
    // are connected before FormCreate, so typing in an unconnected window does nothing.
    if (m_session.autoSearchEnabled && connected())
        btnSearchClick();
}

void TfrmEstDelete::dbluCustomerCloseUp()
{
    RunAutoSearch();
}

void TfrmEstDelete::dbluSiteCloseUp()
{
    RunAutoSearch();
}

void TfrmEstDelete::btnClearClick()
{
    // Clearing a box that held text fires textChanged, so with auto-search on each clear reruns
    // the search.
    edEstimate->clear();
    edEstimator->clear();
    // The pick lists stay empty from now on: closing the lists empties them.
    SiteData->qrySite.close();
    CustomerData->qryCustomer.close();
}

// --- delete ---------------------------------------------------------------------------------------

QStringList TfrmEstDelete::selectedEstimates() const
{
    const Query& q = BrowseData->qrybrwEstimate;
    // Without an open search there is nothing to read, so the list is empty and nothing gets
    // deleted.
    if (!q.active())
        return {};
    QList<int> rows;
    for (const QModelIndex& index : DBGrid1->selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows may come in any order; sorting puts the numbers in grid order. Picking rows 5,
    // then 2, then 9 yields the numbers of rows 2, 5 and 9.
    std::sort(rows.begin(), rows.end());
    // The column is found by name among the query's fields, and values are read from the query by
    // the grid's row numbers.
    const int column = static_cast<int>(q.fieldNames().indexOf(EstimateField));
    QStringList numbers;
    for (int row : rows)
        numbers << q.value(row, column).toString();
    return numbers;
}

QString TfrmEstDelete::openEstimatesMessage(const QStringList& numbers)
{
    // One number gets the singular wording. Several are joined with commas, for example "Estimates
    // A1, A2 are open in windows". The \r starts a new line in the message.
    if (numbers.size() == 1)
        return QStringLiteral("Estimate %1 is open in a window, so it was not deleted.\rClose its window first.")
            .arg(numbers.first());
    return QStringLiteral("Estimates %1 are open in windows, so they were not deleted.\rClose their windows first.")
        .arg(numbers.join(QStringLiteral(", ")));
}

void TfrmEstDelete::reopenSearch()
{
    Query& q = BrowseData->qrybrwEstimate;
    // Nothing is rerun while no search has been opened.
    if (!q.active())
        return;
    // The query keeps the SQL and values of the last search, so this reruns that search without
    // the deleted rows, even if the criteria boxes have changed since.
    q.close();
    q.prepare();
    q.open();
    clearHighlight();
}

void TfrmEstDelete::btnDeleteClick()
{
    // No is the default button, so pressing Enter at the warning deletes nothing.
    if (Dialogs::confirm(QString::fromUtf8(DeleteWarning), Dialogs::Yes | Dialogs::No, Dialogs::No) != Dialogs::Yes)
        return;
    // The numbers are taken before anything changes, so that the deletes cannot shift the selection.
    QStringList open, chosen;
    for (const QString& number : selectedEstimates())
        (m_isOpen && m_isOpen(number) ? open : chosen) << number;
    if (!open.isEmpty())
        Dialogs::information(openEstimatesMessage(open));

    // Repaints are held off while the deletes run; the guard below turns them back on.
    setUpdatesEnabled(false);
    // Also after a failure: the grid shows what is left. The failure itself is shown after that.
    const auto restore = qScopeGuard([this] {
        setUpdatesEnabled(true);
        // The rerun goes through reopenSearch, which does nothing when no search is open.
        runGuarded([this] { reopenSearch(); });
    });
    // Each estimate goes in a transaction of its own; the first failure stops the run, leaving the
    // estimates before it deleted and the rest untouched.
    for (const QString& number : chosen)
        DeleteEstimate(BrowseData->dbEstimate, number);
}

// --- mouse, keys and focus ------------------------------------------------------------------------

bool TfrmEstDelete::eventFilter(QObject* watched, QEvent* event)
{
    // Only the two lookups count as lookups; any other watched widget goes through the line-edit
    // branch or nothing.
    auto* box = qobject_cast<QComboBox*>(watched);
    const bool lookup = box && (box == dbluCustomer || box == dbluSite);
    const auto closeUp = [this, box] {
        // closeUp calls the handler of whichever lookup sent the event.
        runGuarded([this, box] { box == dbluCustomer ? dbluCustomerCloseUp() : dbluSiteCloseUp(); });
    };
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Entering a lookup forgets its choice; coming back from its own drop-down does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // PopupFocusReason marks the return from the box's own list, and ActiveWindowFocusReason
        // marks the window regaining focus. Any other entry, such as Tab or a click, clears the
        // choice.
        if (lookup && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            box->setCurrentIndex(-1);
        break;
    }
    case QEvent::MouseButtonPress: {
        const bool right = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        if (lookup) {
            // A right click empties the lookup first, so the search that follows drops that
            // criterion.
            if (right)
                box->setCurrentIndex(-1);
            closeUp();
        } else if (watched == edEstimate || watched == edEstimator) {
            if (right)
                static_cast<QLineEdit*>(watched)->clear();
            runGuarded([this] { RunAutoSearch(); });
        }
        break;
    }
    case QEvent::KeyRelease:
        // Releasing any key in a lookup, arrows included, reruns the search with the item now
        // shown.
        if (lookup)
            closeUp();
        break;
    default:
        break;
    }
    // Nothing is consumed here; every event goes on to the base class filter after the local
    // handling.
    return QDialog::eventFilter(watched, event);
}
