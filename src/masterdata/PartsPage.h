#pragma once
#include "masterdata/DatabasePage.h"

#include <QList>

class DbGrid;
class DbNavigator;
class FieldBinder;
class PartSearchPanel;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class Query;
class TKelmDigitEdit;
class TKelmFloatEdit;

// The Parts page: the catalogue browsed, edited in place and extended, all on the window's lookup
// module. Browse Parts searches into its qryPart, Edit Part edits that list's current row (written
// after every navigator click), New Part inserts a row of its own in one transaction.
class PartsPage : public DatabasePage {
    Q_OBJECT
public:
    explicit PartsPage(TfrmDatabase& form, QWidget* parent = nullptr);

    void pageShow() override;
    void pageEnter() override;
    bool pageLeave() override;
    bool pageKey(const QKeyEvent& event) override;
    QAction* altCommand(int key) const override;
    void partSearch() override;

    // Selects a sub-page as the program does (Ctrl+B, Ctrl+E, Ctrl+N, Enter): no Edit Part guard.
    void showSubPage(QWidget* subPage);

    // Handlers.
    void dbGridPartDblClick();
    void pcPartChange();
    void DBNavPartEditBeforeAction(int button);
    void DBNavPartEditClick(int button);
    void dbluManufacturerWideCloseUp();
    void btnPostPartClick();
    void ResetNewPart();

    QTabWidget* pcPart = nullptr;
    QWidget *TabSearch = nullptr, *TabEdit = nullptr, *tsPartNew = nullptr;

    // Browse Parts.
    DbGrid* dbGridPart = nullptr;
    PartSearchPanel* plPartSearch = nullptr;
    // The panel's boxes that the page's keys use.
    QLineEdit *edCatalogue = nullptr, *edDescription = nullptr, *edDescription_OR = nullptr;
    QComboBox* dbluManWide = nullptr;
    QAction* ActionDbPartSearchHelp = nullptr;

    // Edit Part.
    QComboBox *dbluManufacturerWide = nullptr, *dbluManufacturerSub = nullptr;
    QLineEdit *edPartManDesc = nullptr, *EditFit = nullptr;
    DbNavigator* DBNavPartEdit = nullptr;

    // New Part.
    QLineEdit *edNewCatalogue = nullptr, *edNewDescription = nullptr, *edNewMeasure = nullptr;
    TKelmFloatEdit *edNewCarton = nullptr, *edNewFit1 = nullptr, *edNewFit2 = nullptr, *edNewFit3 = nullptr;
    TKelmDigitEdit *edNewMatType = nullptr, *EdNewLabType = nullptr;
    QComboBox *dbluNewManWide = nullptr, *dbluNewManRange = nullptr;
    QList<QComboBox*> newSuppliers;        // dbluNewSupDefault, dbluNewSup1..10
    QList<TKelmDigitEdit*> newDiscounts;   // edNewSupDiscDefault, edNewSupDisc1..10
    QCheckBox* cbReset = nullptr;
    QAction* ActionDbPartPost = nullptr;

    static constexpr int HelpContext = 21;
    static constexpr int SpecialsCode = 9000;
    static constexpr const char* NoPartMessage = "No part selected for edit!";
    static constexpr const char* InsertPartSql =
        "Insert into PART (UN, MANDESC, MANUFACTURER, Range, CATALOGUE, DESCRIPTION, NET2, FIT1, FIT2, FIT3, "
        "MATTYPE, TOM, PREFSUP, PDISC, SUP1, DISC1, SUP2, DISC2, SUP3, DISC3, SUP4, DISC4, SUP5, DISC5, SUP6, "
        "DISC6, SUP7, DISC7, SUP8, DISC8, SUP9, DISC9, SUP10, DISC10, LABTYPE) Values (:UN, :MANDESC, "
        ":MANUFACTURER, :Range, :CATALOGUE, :DESCRIPTION, :NET2, :FIT1, :FIT2, :FIT3, :MATTYPE, :TOM, :PREFSUP, "
        ":PDISC, :SUP1, :DISC1, :SUP2, :DISC2, :SUP3, :DISC3, :SUP4, :DISC4, :SUP5, :DISC5, :SUP6, :DISC6, "
        ":SUP7, :DISC7, :SUP8, :DISC8, :SUP9, :DISC9, :SUP10, :DISC10, :LABTYPE)";

    // The assemblies ("A") and alternate-part groups ("G") that use the part :UN, by name.
    static constexpr const char* PartUsersSql =
        "SELECT 'A', A.NAME FROM ASS A WHERE EXISTS (SELECT 1 FROM ASSDETAIL D WHERE D.ASSID = A.ID AND D.UN = :UN) "
        "UNION ALL SELECT 'G', G.DESCRIPTION FROM ALT G WHERE EXISTS (SELECT 1 FROM ALTDETAIL D WHERE D.ALTID = G.ID "
        "AND D.UN = :UN) ORDER BY 1, 2";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createBrowse();
    QWidget* createEdit();
    QWidget* createNew();
    void subPageChanged(int index);
    void subPageShown(QWidget* subPage);
    void fillLists();
    void reopenRangesOfPart();
    void clampAndCheck(Query& part);
    // A part that an assembly or an alternate-part group uses is not deleted: the message names
    // them and the delete stops (Abort).
    void refuseDeleteOfUsedPart();

    QList<FieldBinder*> m_binders;
    QWidget* m_shownSubPage = nullptr;
    bool m_programmatic = false;
    bool m_bouncing = false;
    bool m_bound = false;
};
