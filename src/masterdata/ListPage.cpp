#include "masterdata/ListPage.h"

#include "data/DataBinders.h"
#include "data/DbGrid.h"
#include "data/WriteRetry.h"
#include "masterdata/DbNavigator.h"
#include "masterdata/PageControls.h"
#include "masterdata/TfrmDatabase.h"
#include "platform/ErrorHandling.h"
#include "data/SessionState.h"

#include <QAction>
#include <QKeyEvent>
#include <QBoxLayout>
#include <QFormLayout>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>

QLineEdit* ListPage::addEdit(QFormLayout* form, const QString& label, const QString& column, const char* name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("ed") + column);
    m_binders << new LineEditBinder(edit, nullptr, column);
    form->addRow(label, edit);
    return edit;
}

QLabel* ListPage::addText(QFormLayout* form, const QString& label, const QString& column, const char* name)
{
    auto* text = new QLabel(this);
    text->setObjectName(QString::fromLatin1(name));
    m_binders << new LabelBinder(text, nullptr, column);
    form->addRow(label, text);
    return text;
}

void ListPage::bindAll(Query* list)
{
    for (FieldBinder* binder : m_binders)
        binder->setQuery(list);
    if (grid)
        grid->setQuery(list);
    if (navigator)
        navigator->setQuery(list);
}

void ListPage::wireNavigator()
{
    navigator->afterAction = [this](DbNavigator::Button button) {
        if (button != DbNavigator::Insert && navigator->query())
            saveRetrying(*navigator->query());
    };
}

QAction* ListPage::mailOrHelp(int key, QAction* help) const
{
    return PageControls::commandFor(key, {{Qt::Key_M, m_form.ActionDbEmail}, {Qt::Key_H, help}});
}

QString ListPage::emailOf(const QLineEdit* box)
{
    return box->text().isNull() ? QStringLiteral("") : box->text();
}

QLineEdit* ListPage::createSearchBox(QBoxLayout* layout, const char* name, std::function<void()> search)
{
    auto* row = new QHBoxLayout;
    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QString::fromLatin1(name));
    row->addWidget(PageControls::labelFor(QStringLiteral("&Find"), m_searchBox));
    row->addWidget(m_searchBox);
    layout->addLayout(row);
    connect(m_searchBox, &QLineEdit::textChanged, this, guarded([this, search](const QString& text) {
                if (!text.isEmpty() && m_form.session().autoSearchEnabled)
                    search();
            }));
    m_searchBox->installEventFilter(this);
    return m_searchBox;
}

bool ListPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchBox && PageControls::isRightPress(event)) {
        m_searchBox->clear();
        return true;
    }
    return DatabasePage::eventFilter(watched, event);
}
