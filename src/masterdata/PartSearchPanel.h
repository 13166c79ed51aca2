#pragma once
#include "platform/GridLayout.h"

#include <QList>
#include <QWidget>

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QToolBar;
class TfrmDatabase;

// A parts search panel of the Database window: code, description words, manufacturer group and
// how the code matches, searched into the window's lookup qryPart. Its searches run only while the
// window's PartSearchActive is set (the panel holds the focus or its page was just entered); with
// the session's auto search on, typing a code or choosing a manufacturer searches at once, as long
// as no description is typed and the code matches from its start. A right button press empties a
// box or clears the manufacturer. The object names carry the page's suffix ("AP": edCatalogueAP).
class PartSearchPanel : public QWidget {
    Q_OBJECT
public:
    PartSearchPanel(TfrmDatabase& form, const QString& suffix, QWidget* parent);

    // The columns of a grid of the parts found: manufacturer, code, description, trade, discount,
    // cost and time.
    static QList<GridColumn> partColumns();

    // The search; a part edit not yet written is written first (a refusal is shown, no search).
    void btnSearchPartClick();
    void btnAutoClearClick();
    void edCatalogueChange();
    void dbluManWideCloseUp();
    // Refills the manufacturer list from the lookup module, keeping the choice.
    void fillManufacturers();

    QLineEdit *edCatalogue = nullptr, *edDescription = nullptr, *edDescription_OR = nullptr;
    QComboBox *dbluManWide = nullptr, *dbluManSub = nullptr;
    QGroupBox* rgCat = nullptr;
    QRadioButton *rbStartsWith = nullptr, *rbContains = nullptr;
    QToolBar* toolBar = nullptr;
    QAction *ActionSearch = nullptr, *ActionClear = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(QWidget* old, QWidget* now);

    TfrmDatabase& m_form;
};
