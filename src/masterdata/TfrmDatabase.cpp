/*
 * Hosts the Database window: ten pages in pageInfo order, each in a PageScroll tab of
 * PageControl1, with shared data modules and window-wide keys. Page changes go through selectPage.
 * The active page must commit its cell edit and agree to leave, and then the new page gets its
 * show and enter steps, while m_switching keeps the tab signal from starting a second change
 * meanwhile. Closing runs the same leave step and then writes the window's rectangle. Saved bounds
 * are read at construction and applied on activation, and moves and resizes of a normal window are
 * clamped to the primary work area. Ctrl letters pick pages or Parts sub-pages, and other keys go
 * to the active page.
 */
#include "masterdata/TfrmDatabase.h"

#include "data/ConnectionParams.h"
#include "masterdata/AddressBookPage.h"
#include "masterdata/AlternatePartsPage.h"
#include "masterdata/AssembliesKitsPage.h"
#include "masterdata/DatabasePage.h"
#include "masterdata/DefaultsPage.h"
#include "masterdata/GlobalPartsSettingsPage.h"
#include "masterdata/ManufacturersPage.h"
#include "masterdata/MultiLineTabs.h"
#include "masterdata/PartsPage.h"
#include "masterdata/ReportsPage.h"
#include "masterdata/TDataModuleMan.h"
#include "masterdata/TDataModuleSupplier.h"
#include "masterdata/WholesalersPage.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/FormBounds.h"
#include "platform/KeyTable.h"
#include "platform/Mail.h"
#include "platform/Settings.h"
#include "shared/TDataModuleCustomer.h"
#include "shared/TDataModuleSite.h"
#include "reporting/TDataModuleRptDb.h"
#include "shared/NextFreePartNumber.h"
#include "shared/TDataModuleData.h"
#include "data/DataBinders.h"
#include "data/SessionState.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// One tab: its object name, its caption and the Ctrl letter that selects it.
struct PageInfo {
    const char* name;
    const char* caption;
    char ctrlKey;
};

// In tab order.
const PageInfo pageInfo[TfrmDatabase::PageCount] = {
    {"tsDefaults", "Defaults", 'D'},
    {"tsGlobalDPartsSettings", "Global Parts Settings", 'G'},
    {"tsParts", "Parts", 'P'},
    {"tsReport", "Reports", 'R'},
    {"tsWholesalers", "Wholesalers", 'W'},
    {"tsManufacturers", "Manufacturers", 'M'},
    {"tsCustomers", "Customers", 'C'},
    {"tsSites", "Sites", 'S'},
    {"tsAssembliesKits", "Kits/Assemblies", 'K'},
    {"tsAlternateParts", "Alternate Parts", 'A'},
};

// Boxes in which Ctrl+C and Ctrl+A copy and select rather than pick a page.
bool isTextBox(const QWidget* w)
{
    // Spin boxes count as text boxes too, since they hold a line edit.
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// Holds a page at the size the window gives it, and scrolls it where the window is smaller than the
// page needs at least: the window's rectangle decides its size, and no box is squeezed below its
// least size out of reach. (A scroll area that fits its page to its width would give a page whose
// headings wrap the height it would like, not the least it needs.)
class PageScroll : public QScrollArea {
public:
    PageScroll(QWidget* page, QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        // The scroll area takes no focus, so Tab moves only between the page's controls.
        setFocusPolicy(Qt::NoFocus);
        // Widget resizing is left off; fitPage sizes the page itself.
        setWidget(page);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        // Runs after the base, so the viewport size is the new one.
        fitPage();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // When the page's layout changes, its least size is checked again.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            fitPage();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    void fitPage()
    {
        QWidget* page = widget();
        // The larger of the layout's least size and any minimum set on the page.
        const QSize least = page->minimumSizeHint().expandedTo(page->minimumSize());
        // maximumViewportSize is the room available with no scroll bars shown.
        QSize room = maximumViewportSize();
        // A scroll bar takes its room from the other direction.
        if (least.height() > room.height())
            room.rwidth() -= verticalScrollBar()->sizeHint().width();
        if (least.width() > room.width())
            room.rheight() -= horizontalScrollBar()->sizeHint().height();
        // The page is never smaller than least in either direction; the part beyond the view
        // scrolls.
        page->resize(room.expandedTo(least));
    }
};

} // namespace

TfrmDatabase::TfrmDatabase(SessionState& session, QWidget* parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("frmDatabase"));
    setWindowTitle(QStringLiteral("Database"));
    // The default size comes first; readSavedBounds may replace it.
    resize(DefaultWidth, DefaultHeight);
    createActions();
    createPages();

    // Created even when the connection fails; the caller asks connected() before showing it.
    LookupData = new TDataModuleData(ConnectionParams::fromSession(m_session), this);
    // Without the lookup connection no other module is made and m_created stays false, which turns
    // away the show, close-time save and resize steps.
    if (!LookupData->dbData.connected()) {
        Dialogs::error(QString::fromLatin1(ConnectionMessage));
        return;
    }
    ManData = new TDataModuleMan(ConnectionParams::fromSession(m_session), this);
    readSavedBounds();
    m_keys = new KeyTable(this);
    // Alt keys are offered to the active page's command while the window shows; an empty function
    // means the key is not taken.
    m_keys->altCommand = [this](int key) -> std::function<void()> {
        QAction* command = isVisible() ? page(m_active)->altCommand(key) : nullptr;
        return command ? std::function<void()>([command] { command->trigger(); }) : std::function<void()>();
    };
    m_keys->released = [this](QKeyEvent* event) {
        if (isVisible())
            FormKeyUp(*event);
    };
    // Set last, only after a full construction.
    m_created = true;
}

TfrmDatabase::~TfrmDatabase()
{
    delete m_keys;
    // The pages go first, so that none of them refers to a module that has gone; removing them
    // is no page change.
    PageControl1->blockSignals(true);
    qDeleteAll(m_pages);
    m_pages.clear();
    delete LookupData;
    delete ManData;
    delete SupplierData;
    delete CustomerData;
    delete SiteData;
    delete RptDbData;
}

bool TfrmDatabase::connected() const
{
    // False when the lookup module was never made or did not connect.
    return LookupData && LookupData->dbData.connected();
}

bool TfrmDatabase::ensureLookupData()
{
    // Made on first need; a module that exists is not made again, and only its connection state is
    // checked.
    if (!LookupData)
        LookupData = new TDataModuleData(ConnectionParams::fromSession(m_session), this);
    return connectionCheck(LookupData->dbData.connected());
}

bool TfrmDatabase::connectionCheck(bool connected)
{
    if (!connected)
        Dialogs::error(QString::fromLatin1(ConnectionMessage));
    return connected;
}

QAction* TfrmDatabase::helpAction(const char* name, const QString& caption, int context, QObject* owner)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    // The help context is kept on the action as its data.
    action->setData(context);
    // Each help action opens the Brenvo help at its own context number.
    connect(action, &QAction::triggered, this, guarded([context] { showHelpContext(QStringLiteral("Brenvo"), context); }));
    return action;
}

void TfrmDatabase::createActions()
{
    ActionDbEmail = new QAction(QStringLiteral("&Email"), this);
    ActionDbEmail->setObjectName(QStringLiteral("ActionDbEmail"));
    connect(ActionDbEmail, &QAction::triggered, this, guarded([this] { ActionDbEmailExecute(); }));
    ActionCopyToClipboard = new QAction(QStringLiteral("&Copy"), this);
    ActionCopyToClipboard->setObjectName(QStringLiteral("ActionCopyToClipboard"));
    ActionCopyToClipboard->setToolTip(QStringLiteral("Copy To Clipboard"));
    connect(ActionCopyToClipboard, &QAction::triggered, this, guarded([this] { ActionCopyToClipboardExecute(); }));
}

void TfrmDatabase::createPages()
{
    auto* layout = new QVBoxLayout(this);
    // The saved or default rectangle decides the size, not what the pages would like.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageTabs = new MultiLineTabs(PageControl1, this);
    PageTabs->setObjectName(QStringLiteral("PageTabs"));
    layout->setSpacing(0);
    layout->addWidget(PageTabs);
    layout->addWidget(PageControl1, 1);

    // Pages are made in Page order, so the m_pages index, the tab index and the Page value agree,
    // as page() and selectPage use them.
    for (int i = 0; i < PageCount; ++i) {
        DatabasePage* page = nullptr;
        switch (Page(i)) {
        case Defaults: page = new DefaultsPage(*this); break;
        case GlobalPartsSettings: page = new GlobalPartsSettingsPage(*this); break;
        case Parts: page = new PartsPage(*this); break;
        case Reports: page = new ReportsPage(*this); break;
        case Wholesalers: page = new WholesalersPage(*this); break;
        case Manufacturers: page = new ManufacturersPage(*this); break;
        case Customers: page = new AddressBookPage(*this, AddressBookPage::Book::Customers); break;
        case Sites: page = new AddressBookPage(*this, AddressBookPage::Book::Sites); break;
        case AssembliesKits: page = new AssembliesKitsPage(*this); break;
        case AlternateParts: page = new AlternatePartsPage(*this); break;
        case PageCount: break;
        }
        page->setObjectName(QString::fromLatin1(pageInfo[i].name));
        m_pages << page;
        auto* scroll = new PageScroll(page, PageControl1);
        scroll->setObjectName(QString::fromLatin1(pageInfo[i].name) + QStringLiteral("Scroll"));
        PageControl1->addTab(scroll, QString::fromLatin1(pageInfo[i].caption));
    }
    // The first tab shown; its show and enter steps wait for showEvent.
    PageControl1->setCurrentIndex(Defaults);
    // Connected after the first selection, so that selection calls no tabChanged.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { tabChanged(index); });
}

DatabasePage* TfrmDatabase::page(Page page) const
{
    // value() answers null for an index outside m_pages.
    return m_pages.value(page);
}

void TfrmDatabase::doAutoSearch(QObject* sender)
{
    if (!m_session.autoSearchEnabled)
        return;
    // Walks up from the sender to the page that holds it; a sender outside any page does nothing.
    for (QObject* o = sender; o; o = o->parent()) {
        if (auto* page = qobject_cast<DatabasePage*>(o)) {
            page->partSearch();
            return;
        }
    }
}

int TfrmDatabase::NextFreePartNumber(int candidate)
{
    // Reads through the lookup connection, so LookupData must exist here.
    return ::NextFreePartNumber(LookupData->dbData, candidate);
}

// --- page steps ---

void TfrmDatabase::tabChanged(int index)
{
    if (m_switching || index < 0)
        return;
    // A click on a tab: go back until the old page has let go, then select as the keys do.
    {
        const QScopedValueRollback switching(m_switching, true);
        // The tab bar goes back to the active page with m_switching set, so this call is turned
        // away; selectPage then moves it forward only if the old page lets go.
        PageControl1->setCurrentIndex(m_active);
    }
    selectPage(Page(index));
}

void TfrmDatabase::selectPage(Page target)
{
    if (target == m_active || m_switching)
        return;
    const QScopedValueRollback switching(m_switching, true);
    // A page that refuses to leave keeps the window where it is; before the first enter there is
    // nothing to leave.
    if (m_entered && !leaveActivePage())
        return;
    m_active = target;
    // This tab change fires currentChanged, which m_switching turns away in tabChanged.
    PageControl1->setCurrentIndex(target);
    runShowAndEnter(target);
}

void TfrmDatabase::runShowAndEnter(Page target)
{
    // pageStep is emitted before each step, naming the step and the page.
    emit pageStep(QStringLiteral("show"), target);
    page(target)->pageShow();
    emit pageStep(QStringLiteral("enter"), target);
    // Marked as entered before pageEnter runs, so a failing enter still counts and the page is
    // left on the next change.
    m_entered = true;
    runGuarded([&] { page(target)->pageEnter(); });
}

void TfrmDatabase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs only after a full construction and only when no page is entered; closing clears
    // m_entered, so a window shown again enters its page again.
    if (!m_entered && m_created) {
        const QScopedValueRollback switching(m_switching, true);
        runShowAndEnter(m_active);
    }
}

// --- closing ---

bool TfrmDatabase::leaveActivePage()
{
    DatabasePage* active = page(m_active);
    bool left = false;
    runGuarded([&] {
        // A cell edit that cannot be committed keeps the page; left stays false, as it does when
        // an error stays inside runGuarded.
        if (!active->commitCellEdit())
            return;
        emit pageStep(QStringLiteral("leave"), m_active);
        left = active->pageLeave();
    });
    return left;
}

bool TfrmDatabase::FormCloseQuery()
{
    // Never entered, so there is nothing to leave.
    if (!m_entered)
        return true;
    if (!leaveActivePage())
        return false;
    // Cleared so that a later show enters the page again.
    m_entered = false;
    return true;
}

void TfrmDatabase::FormClose()
{
    if (!m_created)
        return;
    Settings settings;
    // Written from geometry() under BoundsPrefix, where readSavedBounds finds it next time.
    FormBounds::write(settings, QString::fromLatin1(BoundsPrefix), geometry());
}

void TfrmDatabase::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    // QDialog::closeEvent calls reject; m_closing makes that call go to the base reject instead of
    // starting another close.
    const QScopedValueRollback closing(m_closing, true);
    QDialog::closeEvent(event);
}

void TfrmDatabase::reject()
{
    // Closed as the window's close button does, through the close-time leave step.
    if (m_closing)
        QDialog::reject();
    else
        close();
}

void TfrmDatabase::keyPressEvent(QKeyEvent* event)
{
    // Escape that no control took (a grid's cell editor, a list's popup take their own) does not
    // close the window: it only takes back what is being typed.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        runGuarded([this] { revertBox(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmDatabase::revertBox()
{
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
        // The nearest FieldBinder that is a direct child of the focus widget, or of one of its
        // parents, takes the edit back; only the first one found reverts.
        if (auto* binder = w->findChild<FieldBinder*>(QString(), Qt::FindDirectChildrenOnly)) {
            binder->revert();
            return;
        }
    }
}

// --- bounds ---

void TfrmDatabase::readSavedBounds()
{
    const Settings settings;
    const QString prefix = QString::fromLatin1(BoundsPrefix);
    // 999 is the default answered when no Top is stored, so any stored Top marks saved bounds.
    hasSavedBounds = settings.readInteger(QStringLiteral("FormSize"), prefix + QStringLiteral("Top"), 999) != 999;
    if (hasSavedBounds) {
        // Saved bounds are only read here; FormActivate applies them.
        SavedBounds = FormBounds::read(settings, prefix, primaryWorkArea());
    } else {
        // No saved rectangle: the default size, centred.
        const QRect area = primaryWorkArea();
        QRect r(0, 0, DefaultWidth, DefaultHeight);
        r.moveCenter(area.center());
        setGeometryQuietly(r);
    }
}

void TfrmDatabase::setGeometryQuietly(const QRect& geometry)
{
    // m_adjustingGeometry keeps FormResize from clamping the window's own setGeometry calls.
    const QScopedValueRollback adjusting(m_adjustingGeometry, true);
    setGeometry(geometry);
}

void TfrmDatabase::FormActivate()
{
    // A window the user maximised stays so: the saved rectangle is where it goes back to.
    if (!hasSavedBounds || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    // When onActivation answers nothing, the window stays as it is.
    if (const auto bounds = FormBounds::onActivation(SavedBounds, primaryWorkArea(), QSize(DefaultWidth, DefaultHeight)))
        setGeometryQuietly(bounds->toGeometry());
}

void TfrmDatabase::FormResize()
{
    // Only a shown, normal window is clamped, and not while setGeometryQuietly is at work.
    if (!m_created || m_adjustingGeometry || !isVisible() || isMinimized() || isMaximized())
        return;
    const Bounds clamped = clampToWorkArea(Bounds::fromGeometry(geometry()), primaryWorkArea(),
                                           QSize(DefaultWidth, DefaultHeight));
    // Set only when clamping changed something, so a window already in bounds is not moved again.
    if (clamped.toGeometry() != geometry())
        setGeometryQuietly(clamped.toGeometry());
}

void TfrmDatabase::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_created)
        FormActivate();
}

void TfrmDatabase::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TfrmDatabase::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // A move is clamped just as a resize is.
    FormResize();
}

// --- keys ---

bool TfrmDatabase::FormKeyUp(const QKeyEvent& event)
{
    const int key = event.key();
    // Ctrl on its own; with Shift or Alt added, the check below turns the key away.
    if (event.modifiers() == Qt::ControlModifier) {
        if (key < Qt::Key_A || key > Qt::Key_Z)
            return false;
        // In a text box these copy and select all.
        if ((key == Qt::Key_C || key == Qt::Key_A) && isTextBox(QApplication::focusWidget()))
            return false;
        // Key_A to Key_Z are consecutive, so Key_D gives 'D'.
        const char letter = char('A' + (key - Qt::Key_A));
        auto* parts = static_cast<PartsPage*>(page(Parts));
        // B, E and N open Parts sub-pages and are checked before the page letters; none of them is
        // a letter in pageInfo.
        switch (letter) {
        case 'B': parts->showSubPage(parts->TabSearch); return true;
        case 'E': parts->showSubPage(parts->TabEdit); return true;
        case 'N': parts->showSubPage(parts->tsPartNew); return true;
        default: break;
        }
        for (int i = 0; i < PageCount; ++i) {
            if (pageInfo[i].ctrlKey == letter) {
                selectPage(Page(i));
                return true;
            }
        }
        return false;
    }
    // Any other combination with Ctrl goes unused; plain keys go to the active page.
    if (event.modifiers() & Qt::ControlModifier)
        return false;
    return page(m_active)->pageKey(event);
}

// --- actions shared by several pages ---

void TfrmDatabase::ActionDbEmailExecute()
{
    const QString address = page(m_active)->emailAddress();
    // An empty address that is not null still goes on to the mail call.
    if (address.isNull())
        return;   // not offered on this page
    SendMapiMail(QString(), address, QString(), true, {}, QString(), QString(), QString());
}

void TfrmDatabase::ActionCopyToClipboardExecute()
{
    page(m_active)->copyAddress();
}
