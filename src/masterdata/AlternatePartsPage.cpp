#include "masterdata/AlternatePartsPage.h"

#include "data/ConnectionParams.h"
#include "data/DbError.h"
#include "data/DbGrid.h"
#include "data/Query.h"
#include "data/SessionState.h"
#include "data/UpdateSql.h"
#include "data/WriteStyles.h"
#include "masterdata/PageControls.h"
#include "masterdata/PartSearchPanel.h"
#include "masterdata/TfrmDatabase.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "shared/TDataModuleAltPart.h"
#include "shared/TDataModuleData.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QSplitterHandle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const PartSearchPanel::Names PanelNames{"Panel13",           "edCatalogueAP",  "edDescriptionAP",
                                        "edDescriptionAP_OR", "dbluManWideAP", "dbluManSubAP",
                                        "rgCatAP",           "Code &No: Search:", "atbAltParts", "ActionDbAltPartSearch",
                                        "ActionDbAltPartClear"};

const QString AllGroupsSql = QStringLiteral("SELECT * FROM ALT ORDER BY DESCRIPTION");
const QString GroupsStartingSql =
    QStringLiteral("SELECT * FROM ALT Where Upper(DESCRIPTION) STARTING WITH Upper(:DESCRIPTION) ORDER BY DESCRIPTION");

bool inside(const QWidget* w, const QWidget* area)
{
    return w && (w == area || area->isAncestorOf(w));
}

using PageControls::isEnter;

DbGrid* grid(QWidget* parent, const char* name, const QString& hint, const QList<GridColumn>& columns)
{
    DbGrid* g = PageControls::hintedGrid(parent, name, hint, columns);
    g->setMinimumHeight(AlternatePartsPage::MinimumGridHeight);
    return g;
}

}

AlternatePartsPage::AlternatePartsPage(TfrmDatabase& form, QWidget* parent) : DatabasePage(form, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(createGroupBar());

    dbGridAlt = grid(this, "dbGridAlt", QStringLiteral("F4 to select"),
                     {GridColumn{QStringLiteral("DESCRIPTION"), 300, QStringLiteral("Group Description")}});
    dbGridAltDetail = grid(this, "dbGridAltDetail", QStringLiteral("F3 to select"),
                           {GridColumn{QStringLiteral("ALTID"), 50, QStringLiteral("AltID")},
                            GridColumn{QStringLiteral("SHORTDESC"), 90, QStringLiteral("Man Group")},
                            GridColumn{QStringLiteral("CATALOGUE"), 120, QStringLiteral("Code")},
                            GridColumn{QStringLiteral("DESCRIPTION"), 300, QStringLiteral("Item Description")}});
    dbGridAltDetail->setReadOnly(true);
    dbGridAltParts = grid(this, "dbGridAltParts", QStringLiteral("F2 to select"),
                          QList<GridColumn>{GridColumn{QStringLiteral("ALTID"), 50, QStringLiteral("AltID")}}
                              + PartSearchPanel::resultColumns());
    dbGridAltParts->setReadOnly(true);

    // The grids share the page's height; no splitter makes one smaller than its minimum.
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitterAlt"));
    splitter->setChildrenCollapsible(false);
    for (DbGrid* g : {dbGridAlt, dbGridAltDetail, dbGridAltParts})
        splitter->addWidget(g);
    splitter->handle(1)->setObjectName(QStringLiteral("Splitter1"));
    splitter->handle(2)->setObjectName(QStringLiteral("Splitter2"));
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 2);
    layout->addWidget(splitter, 1);

    Panel13 = new PartSearchPanel(form, PanelNames, this);
    layout->addWidget(Panel13);

    connect(dbGridAltParts, &QAbstractItemView::doubleClicked, this, guarded([this] { dbGridAltPartsDblClick(); }));
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { focusChanged(old, now); });
    firstFocus = edAlt;
}

AlternatePartsPage::~AlternatePartsPage()
{
    // The grids let go of the module's lists before they go.
    dbGridAlt->setQuery(nullptr);
    dbGridAltDetail->setQuery(nullptr);
}

QWidget* AlternatePartsPage::createGroupBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    edAlt = new QLineEdit(bar);
    edAlt->setObjectName(QStringLiteral("edAlt"));
    row->addWidget(PageControls::labelFor(QStringLiteral("&Alt Group:"), edAlt));
    row->addWidget(edAlt);
    connect(edAlt, &QLineEdit::textChanged, this, guarded([this] { edAltChange(); }));

    auto* atbDbAltPartsGroupSearch = new QToolBar(bar);
    atbDbAltPartsGroupSearch->setObjectName(QStringLiteral("atbDbAltPartsGroupSearch"));
    const auto action = [&](const char* name, const QString& caption, const std::function<void()>& handler) {
        return PageControls::addCommand(atbDbAltPartsGroupSearch, name, caption, handler);
    };
    ActionDbAltPartGroupSearch = action("ActionDbAltPartGroupSearch", QStringLiteral("Sea&rch"), [this] { btnAltSearchClick(); });
    ActionNewAltPart = action("ActionNewAltPart", QStringLiteral("&New"), [this] { ActionNewAltPartExecute(); });
    ActionRenameAltPart = action("ActionRenameAltPart", QStringLiteral("R&ename"), [this] { ActionRenameAltPartExecute(); });
    ActionDeleteAltPart = action("ActionDeleteAltPart", QStringLiteral("&Delete"), [this] { ActionDeleteAltPartExecute(); });
    ActionDeleteAltPartItem =
        action("ActionDeleteAltPartItem", QStringLiteral("De&lete Item"), [this] { ActionDeleteAltPartItemExecute(); });
    ActionDbAltPartHelp = m_form.helpAction("ActionDbAltPartHelp", QStringLiteral("&Help"), HelpContext, this);
    atbDbAltPartsGroupSearch->addAction(ActionDbAltPartHelp);
    row->addWidget(atbDbAltPartsGroupSearch, 1);
    return bar;
}

// --- page steps ---

void AlternatePartsPage::pageEnter()
{
    m_form.PartSearchActive = true;
    if (!m_form.ensureLookupData())
        return;
    TDataModuleData& lookup = *m_form.LookupData;
    if (!m_altPartData)
        m_altPartData = std::make_unique<TDataModuleAltPart>(ConnectionParams::fromSession(m_form.session()));
    if (!TfrmDatabase::connectionCheck(m_altPartData->dbData.connected()))
        return;
    dbGridAlt->setQuery(&m_altPartData->qryAlt);
    dbGridAltDetail->setQuery(&m_altPartData->qryAltDetail);
    dbGridAltParts->setQuery(&lookup.qryPart);
    if (m_form.session().autoSearchEnabled)
        btnAltSearchClick();
    Panel13->openLists();
}

bool AlternatePartsPage::pageLeave()
{
    m_form.PartSearchActive = false;
    if (m_altPartData && m_altPartData->dbData.connected())
        commitGroupEdit();
    dbGridAlt->setQuery(nullptr);
    dbGridAltDetail->setQuery(nullptr);
    m_altPartData.reset();
    return true;
}

void AlternatePartsPage::partSearch()
{
    Panel13->btnSearchPartClick();
}

// --- groups ---

QVariant AlternatePartsPage::currentGroup() const
{
    if (!m_altPartData)
        return {};
    const Query& alt = m_altPartData->qryAlt;
    if (!alt.active() || alt.isEmpty() || alt.state() == Query::State::Insert)
        return {};
    return alt.field(QStringLiteral("ID")).value();
}

bool AlternatePartsPage::commitGroupEdit()
{
    Query& alt = m_altPartData->qryAlt;
    if (!alt.active())
        return true;
    try {
        m_altPartData->writeOrRefuse([&alt] { commitLive(alt); });
        return true;
    } catch (const DroppedChangeError& e) {
        Dialogs::error(e.message());   // the list shows what is stored, a colleague's change with it
        return false;
    } catch (const std::exception&) {
        Dialogs::error(QString::fromLatin1(RenameFailedMessage));
        return false;
    }
}

void AlternatePartsPage::edAltChange()
{
    if (m_form.session().autoSearchEnabled)
        btnAltSearchClick();
}

void AlternatePartsPage::btnAltSearchClick()
{
    if (!m_altPartData || !m_altPartData->dbData.connected())
        return;
    // A description typed into the grid is written before the list is read again.
    commitGroupEdit();
    Query& alt = m_altPartData->qryAlt;
    alt.close();
    if (edAlt->text().isEmpty()) {
        alt.setSql(AllGroupsSql);
    } else {
        alt.setSql(GroupsStartingSql);
        alt.param(QStringLiteral("DESCRIPTION")).setAsString(edAlt->text());
    }
    alt.prepare();
    alt.open();
    m_altPartData->RefreshAltDetail();
}

void AlternatePartsPage::ActionNewAltPartExecute()
{
    if (!m_altPartData || !m_altPartData->dbData.connected())
        return;
    const QString name = Dialogs::inputBox(QStringLiteral("Input"), QStringLiteral("Enter New Group Name"), QString());
    if (name.isEmpty())
        return;
    refuseLongName(name);
    if (!commitGroupEdit())
        return;
    // Written by a statement of its own, so that the list (and a grid on it) never holds a row the
    // database has refused; a refusal is rolled back and shown, a name in use in words naming it.
    QVariant id;
    try {
        id = m_altPartData->NewAltGroup(name);
    } catch (const DbError& e) {
        UpdateSql::refuseTakenName(e, QStringLiteral("Alternate-part group"), QStringLiteral("DESCRIPTION"), name);
        throw;
    }
    // The new group becomes current by the ID the database gave it, not by a name that another
    // group may start with.
    Query& alt = m_altPartData->qryAlt;
    alt.close();
    alt.open();
    alt.locate(QStringLiteral("ID"), {id});
    m_altPartData->RefreshAltDetail();
}

void AlternatePartsPage::ActionRenameAltPartExecute()
{
    if (!currentGroup().isValid())
        return;
    const QString name =
        Dialogs::inputBox(QStringLiteral("Rename"), QStringLiteral("Enter Replacement Group Name"), QString());
    if (name.isEmpty())
        return;
    refuseLongName(name);
    Query& alt = m_altPartData->qryAlt;
    alt.edit();
    alt.field(QStringLiteral("DESCRIPTION")).setAsString(name);
    commitGroupEdit();
}

void AlternatePartsPage::refuseLongName(const QString& name) const
{
    PageControls::refuseLongName(m_altPartData->dbData, QStringLiteral("ALT"), QStringLiteral("DESCRIPTION"), name,
                                 QStringLiteral("group name"));
}

void AlternatePartsPage::ActionDeleteAltPartExecute()
{
    if (!currentGroup().isValid())
        return;
    Query& alt = m_altPartData->qryAlt;
    QString failed;
    try {
        m_altPartData->writeOrRefuse([&] { runWriteSequence(m_altPartData->dbData, nullptr, [&] { alt.deleteRecord(); }); });
    } catch (const NotPermittedError& e) {
        failed = e.message();
    } catch (const std::exception&) {
        failed = QString::fromLatin1(DeleteFailedMessage);
    }
    if (!failed.isEmpty()) {
        // The list shows what the database still holds.
        runGuarded([&] { alt.refresh(); });
        Dialogs::error(failed);
    }
    m_altPartData->RefreshAltDetail();
}

void AlternatePartsPage::ActionDeleteAltPartItemExecute()
{
    if (!m_altPartData)
        return;
    m_altPartData->DeleteAltDetail();
    m_altPartData->RefreshAltDetail();
}

void AlternatePartsPage::dbGridAltExit()
{
    if (!m_altPartData || !m_altPartData->qryAlt.active())
        return;
    if (commitGroupEdit())
        m_altPartData->qryAlt.refresh();
}

// --- members ---

void AlternatePartsPage::dbGridAltPartsDblClick()
{
    if (!m_altPartData || !m_form.LookupData)
        return;
    if (!commitGroupEdit())
        return;
    const QVariant group = currentGroup();
    if (!group.isValid()) {
        Dialogs::information(QString::fromLatin1(NoGroupMessage));
        return;
    }
    const Query& part = m_form.LookupData->qryPart;
    if (!part.active() || part.isEmpty()) {
        Dialogs::information(QString::fromLatin1(NoPartMessage));
        return;
    }
    try {
        m_altPartData->AddAltDetail(group, part.field(QStringLiteral("UN")).value(),
                                    part.field(QStringLiteral("MANUFACTURER")).value(),
                                    part.field(QStringLiteral("MANDESC")).value());
    } catch (const PartGoneError& e) {
        Dialogs::error(e.message());
    } catch (const NotPermittedError& e) {
        Dialogs::error(e.message());
    } catch (const std::exception&) {
        Dialogs::error(QString::fromLatin1(InsertFailedMessage));
    }
    m_altPartData->RefreshAltDetail();
}

// --- keys and focus ---

void AlternatePartsPage::focusChanged(QWidget* old, QWidget* now)
{
    // Leaving the group grid (not for its own cell editor) writes a description typed there.
    if (inside(old, dbGridAlt) && !inside(now, dbGridAlt) && isVisible())
        runGuarded([this] { dbGridAltExit(); });
}

bool AlternatePartsPage::pageKey(const QKeyEvent& event)
{
    // Function keys act with any modifier but Ctrl (which the window keeps for its pages).
    QWidget* target = event.key() == Qt::Key_F2   ? dbGridAltParts
                      : event.key() == Qt::Key_F3 ? dbGridAltDetail
                      : event.key() == Qt::Key_F4 ? dbGridAlt
                                                  : nullptr;
    if (target) {
        target->setFocus();
        return true;
    }
    QWidget* focus = QApplication::focusWidget();
    const bool plain = event.modifiers() == Qt::NoModifier || event.modifiers() == Qt::KeypadModifier;
    if (plain && isEnter(event) && (focus == dbGridAltParts || focus == Panel13->edCatalogue)) {
        dbGridAltPartsDblClick();
        return true;
    }
    return false;
}

QAction* AlternatePartsPage::altCommand(int key) const
{
    // The key table, then the letters of the group tool bar's New and Rename; no Alt letter deletes
    // a group or a member without asking.
    return PageControls::commandFor(key, {{Qt::Key_R, ActionDbAltPartGroupSearch},
                                          {Qt::Key_S, Panel13->ActionSearch},
                                          {Qt::Key_A, Panel13->ActionClear},
                                          {Qt::Key_H, ActionDbAltPartHelp},
                                          {Qt::Key_N, ActionNewAltPart},
                                          {Qt::Key_E, ActionRenameAltPart}});
}
