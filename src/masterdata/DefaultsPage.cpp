#include "masterdata/DefaultsPage.h"

#include "data/DataBinders.h"
#include "data/DbGrid.h"
#include "data/Query.h"
#include "masterdata/DbNavigator.h"
#include "masterdata/PageControls.h"
#include "masterdata/PendingChanges.h"
#include "masterdata/TfrmDatabase.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Settings.h"
#include "shared/TDataModuleData.h"
#include "data/SessionState.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString DefaultSection = QStringLiteral("Default");
const QString AutoSearchName = QStringLiteral("AutoSearch");
const QString ShowTotalsName = QStringLiteral("ShowTotalsInTsTakeoff");
const QString GroupHint = QStringLiteral("Enter description to appear on markup page");

// Settings flags: exactly "True" counts as set; unset, they are on.
bool readFlag(const QString& name)
{
    return Settings().readBool(DefaultSection, name, true);
}

void writeFlag(const QString& name, bool value)
{
    Settings().writeBool(DefaultSection, name, value);
}

QString groupLabel(int n)
{
    // "Group &1" .. "Group &9", then "Group1&0".
    return n < 10 ? QStringLiteral("Group &%1").arg(n) : QStringLiteral("Group1&0");
}

// The width of a box that shows `text` whole: the text, the cursor after it, and the box's frame and
// margins, taken from the box's own size hint (which is seventeen "x" wide).
int boxWidthFor(const QLineEdit* box, const QString& text)
{
    const QFontMetrics metrics = box->fontMetrics();
    const int cursor = 1 + std::max(0, -metrics.minRightBearing());
    return metrics.horizontalAdvance(text) + cursor + box->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
}

} // namespace

DefaultsPage::DefaultsPage(TfrmDatabase& form, QWidget* parent) : DatabasePage(form, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // The group descriptions take the width the options leave.
    top->addWidget(createGroups(), 1);
    top->addWidget(createOptions());
    layout->addLayout(top);
    layout->addWidget(createLists(), 1);

    auto* bottom = new QHBoxLayout;
    atbDefaults = new QToolBar(this);
    atbDefaults->setObjectName(QStringLiteral("atbDefaults"));
    ActionDbDefaultsHelp = form.helpAction("ActionDbDefaultsHelp", QStringLiteral("&Help"), HelpContext, this);
    atbDefaults->addAction(ActionDbDefaultsHelp);
    dbNavDefaults = new DbNavigator(DbNavigator::Edit | DbNavigator::Post | DbNavigator::Cancel | DbNavigator::Refresh, this);
    dbNavDefaults->setObjectName(QStringLiteral("dbNavDefaults"));
    bottom->addWidget(atbDefaults);
    bottom->addWidget(dbNavDefaults);
    bottom->addStretch();
    layout->addLayout(bottom);

    firstFocus = EditMatType.first();
}

QLineEdit* DefaultsPage::boundEdit(const QString& column, const QString& hint)
{
    auto* edit = new QLineEdit(this);
    edit->setToolTip(hint);
    m_defaultBinders << new LineEditBinder(edit, nullptr, column);
    return edit;
}

QWidget* DefaultsPage::createGroups()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    const QStringList headings{QStringLiteral("&Item Group Description"), QStringLiteral("Mar&kup %"),
                               QStringLiteral("&Labour/Time Group Desc"), QStringLiteral("&Rate"),
                               QStringLiteral("M&arkup %")};
    const QList<QList<QLineEdit*>*> columns{&EditMatType, &EditMatUplift, &EditLabType, &EditLabourRate, &EditLabUplift};
    const QStringList fields{QStringLiteral("MATTYPE"), QStringLiteral("MATUPLIFT"), QStringLiteral("LABTYPE"),
                             QStringLiteral("LABOURRATE"), QStringLiteral("LABUPLIFT")};
    const QStringList names{QStringLiteral("EditMatType"), QStringLiteral("EditMatUplift"), QStringLiteral("EditLabType"),
                            QStringLiteral("EditLabourRate"), QStringLiteral("EditLabUplift")};
    // The figures' names in messages: the heading is over the column, the group number beside the row.
    const QStringList figureNames{QString(), QStringLiteral("material markup % %1"), QString(),
                                  QStringLiteral("labour rate %1"), QStringLiteral("labour markup % %1")};
    for (int c = 0; c < columns.size(); ++c) {
        const bool description = c == 0 || c == 2;
        // The rates and mark-ups are only as wide as their figures; the descriptions, up to 25
        // characters, take the rest of the width.
        grid->setColumnStretch(c + 1, description ? 1 : 0);
        auto* heading = new QLabel(headings[c], box);
        // In a narrow window a long heading takes a second line rather than losing its end.
        heading->setWordWrap(true);
        heading->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        grid->addWidget(heading, 0, c + 1);
        for (int n = 1; n <= 10; ++n) {
            QLineEdit* edit = boundEdit(fields[c] + QString::number(n), description ? GroupHint : QString());
            edit->setParent(box);
            if (!description)
                edit->setMaximumWidth(boxWidthFor(edit, QStringLiteral("9,999.99")));
            // The first box of a column carries the bare name (EditMatType), the others their number.
            edit->setObjectName(n == 1 ? names[c] : names[c] + QString::number(n));
            if (!description)
                edit->setAccessibleName(figureNames[c].arg(n));
            columns[c]->append(edit);
            grid->addWidget(edit, n, c + 1);
            if (n == 1)
                heading->setBuddy(edit);
        }
    }
    for (int n = 1; n <= 10; ++n) {
        auto* label = new QLabel(groupLabel(n), box);
        label->setBuddy(EditMatType[n - 1]);
        grid->addWidget(label, n, 0);
    }
    return box;
}

QWidget* DefaultsPage::createOptions()
{
    gbDefaults = new QGroupBox(QStringLiteral("General Options"), this);
    gbDefaults->setObjectName(QStringLiteral("gbDefaults"));
    auto* form = new QFormLayout(gbDefaults);
    const auto named = [](QLineEdit* e, const char* name) {
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    EditMcd = named(boundEdit(QStringLiteral("MCD"), QStringLiteral("Main Contractors discount %")), "EditMcd");
    form->addRow(QStringLiteral("Additional Overall %"), EditMcd);

    dbcbNetorTrade = new QComboBox(gbDefaults);
    dbcbNetorTrade->setObjectName(QStringLiteral("dbcbNetorTrade"));
    dbcbNetorTrade->addItems({QStringLiteral("N"), QStringLiteral("T")});
    dbcbNetorTrade->setToolTip(QStringLiteral("Price at 'T'rade or 'N'et of Discount"));
    m_defaultBinders << new ComboBoxBinder(dbcbNetorTrade, nullptr, QStringLiteral("NETORTRADE"));
    form->addRow(QStringLiteral("&Trade or Net"), dbcbNetorTrade);

    cbAutoNumbering = new QCheckBox(QStringLiteral("Auto Estimate &Numbering"), gbDefaults);
    cbAutoNumbering->setObjectName(QStringLiteral("cbAutoNumbering"));
    m_defaultBinders << new CheckBoxBinder(cbAutoNumbering, nullptr, QStringLiteral("AUTO_ESTIMATE_NO"), 1, 0);
    form->addRow(cbAutoNumbering);

    EditEstimateNoPrefix = named(boundEdit(QStringLiteral("ESTIMATE_NO_PREFIX")), "EditEstimateNoPrefix");
    form->addRow(QStringLiteral("&Estimate No. Prefix"), EditEstimateNoPrefix);
    EditNextEstimateNo = named(boundEdit(QStringLiteral("NEXTESTIMATENO")), "EditNextEstimateNo");
    form->addRow(QStringLiteral("Ne&xt Estimate No."), EditNextEstimateNo);

    EditInvoiceNo = named(boundEdit(QStringLiteral("INVOICENO"), QStringLiteral("Next Invoice number")), "EditInvoiceNo");
    // Its caption stands beside a row of two controls, so it is not the box's own: messages name it so.
    EditInvoiceNo->setAccessibleName(QStringLiteral("Inv No"));
    DBCheckBox1 = new QCheckBox(QStringLiteral("Auto Inc"), gbDefaults);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    m_defaultBinders << new CheckBoxBinder(DBCheckBox1, nullptr, QStringLiteral("AUTOINVOICENO"), 1, 0);
    auto* invoice = new QHBoxLayout;
    invoice->addWidget(EditInvoiceNo);
    invoice->addWidget(DBCheckBox1);
    form->addRow(QStringLiteral("Inv No"), invoice);

    EditVatRate = named(boundEdit(QStringLiteral("VATRATE")), "EditVatRate");
    form->addRow(QStringLiteral("Tax Rate"), EditVatRate);
    EditVatReg = named(boundEdit(QStringLiteral("VATREG")), "EditVatReg");
    form->addRow(QStringLiteral("Tax No"), EditVatReg);
    EditTerms = named(boundEdit(QStringLiteral("TERMS")), "EditTerms");
    form->addRow(QStringLiteral("Invoice Terms"), EditTerms);

    cbAutoSearch = new QCheckBox(QStringLiteral("Auto &Search"), gbDefaults);
    cbAutoSearch->setObjectName(QStringLiteral("cbAutoSearch"));
    form->addRow(cbAutoSearch);
    cbShowTotalsInTsTakeoff = new QCheckBox(QStringLiteral("Show Totals in Takeoff"), gbDefaults);
    cbShowTotalsInTsTakeoff->setObjectName(QStringLiteral("cbShowTotalsInTsTakeoff"));
    cbShowTotalsInTsTakeoff->setToolTip(
        QStringLiteral("This option may be desireable but will increase trafic on network systems"));
    form->addRow(cbShowTotalsInTsTakeoff);
    gbDefaults->setMaximumWidth(gbDefaults->minimumSizeHint().width());
    return gbDefaults;
}

QWidget* DefaultsPage::createLists()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);

    dbGridDefaults = new DbGrid(box);
    dbGridDefaults->setObjectName(QStringLiteral("dbGridDefaults"));
    dbGridDefaults->setToolTip(QStringLiteral("Enter default section names (one per line)"));
    auto* sectionsLabel = new QLabel(QStringLiteral("&Default Section Names"), box);
    sectionsLabel->setBuddy(dbGridDefaults);
    dbNavDefaultSections = new DbNavigator(DbNavigator::Insert | DbNavigator::Delete | DbNavigator::Post
                                               | DbNavigator::Cancel | DbNavigator::Refresh, box);
    dbNavDefaultSections->setObjectName(QStringLiteral("dbNavDefaultSections"));

    dgStatus = new DbGrid(box);
    dgStatus->setObjectName(QStringLiteral("dgStatus"));
    dgStatus->setColumns({GridColumn{QStringLiteral("DESCRIPTION"), 200, QStringLiteral("Description")}});
    auto* statusLabel = new QLabel(QStringLiteral("&Job Status"), box);
    statusLabel->setBuddy(dgStatus);
    dbNavStatus = new DbNavigator(DbNavigator::Insert | DbNavigator::Delete | DbNavigator::Edit | DbNavigator::Post
                                      | DbNavigator::Cancel | DbNavigator::Refresh, box);
    dbNavStatus->setObjectName(QStringLiteral("dbNavStatus"));

    grid->addWidget(sectionsLabel, 0, 0);
    grid->addWidget(dbGridDefaults, 1, 0);
    grid->addWidget(dbNavDefaultSections, 2, 0);
    grid->addWidget(statusLabel, 0, 1);
    grid->addWidget(dgStatus, 1, 1);
    grid->addWidget(dbNavStatus, 2, 1);
    return box;
}

void DefaultsPage::bindTo(bool connected)
{
    TDataModuleData* data = connected ? m_form.LookupData : nullptr;
    dbGridDefaults->setQuery(data ? &data->qryDefSection : nullptr);
    dbNavDefaultSections->setQuery(data ? &data->qryDefSection : nullptr);
    dgStatus->setQuery(data ? &data->qryJob_Status : nullptr);
    dbNavStatus->setQuery(data ? &data->qryJob_Status : nullptr);
    dbNavDefaults->setQuery(data ? &data->qryDefaultView : nullptr);
    for (FieldBinder* binder : m_defaultBinders)
        binder->setQuery(data ? &data->qryDefaultView : nullptr);
    // The rates, mark-ups and numbers every estimate starts from must be given: an emptied box is
    // refused in words (the view does not tell that its columns hold no empty value).
    if (data) {
        QStringList required{QStringLiteral("MCD"), QStringLiteral("NEXTESTIMATENO")};
        for (int n = 1; n <= 10; ++n)
            for (const char* column : {"MATUPLIFT%1", "LABOURRATE%1", "LABUPLIFT%1"})
                required << QString::fromLatin1(column).arg(n);
        for (const QString& column : required)
            data->qryDefaultView.defineField(column).setRequired(true);
    }
}

void DefaultsPage::pageEnter()
{
    if (!m_form.ensureLookupData())
        return;
    bindTo(true);
    TDataModuleData& data = *m_form.LookupData;
    const auto reopen = [](Query& q) {
        q.close();
        q.prepare();
        q.open();
    };
    reopen(data.qryDefaultView);
    reopen(data.qryDefSection);
    try {
        reopen(data.qryJob_Status);
    } catch (const std::exception&) {
        Dialogs::error(QString::fromLatin1(StatusTableMessage));
    }
    cbAutoSearch->setChecked(readFlag(AutoSearchName));
    cbShowTotalsInTsTakeoff->setChecked(readFlag(ShowTotalsName));
}

bool DefaultsPage::pageLeave()
{
    // The two options are saved on every leave, changed or not, and take effect at once.
    writeFlag(AutoSearchName, cbAutoSearch->isChecked());
    m_form.session().autoSearchEnabled = cbAutoSearch->isChecked();
    writeFlag(ShowTotalsName, cbShowTotalsInTsTakeoff->isChecked());
    m_form.session().showTakeoffTotals = cbShowTotalsInTsTakeoff->isChecked();
    if (!m_form.LookupData)
        return true;
    TDataModuleData& data = *m_form.LookupData;
    return saveOrDiscardPending({&data.qryDefaultView, &data.qryDefSection, &data.qryJob_Status});
}

QAction* DefaultsPage::altCommand(int key) const
{
    return PageControls::commandFor(key, {{Qt::Key_H, ActionDbDefaultsHelp}});
}
