#include "data/DataBinders.h"

#include "data/FigureRange.h"
#include "data/Query.h"
#include "data/Statement.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/InputError.h"
#include "richtext/Rtf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// --- FieldBinder ---

FieldBinder::FieldBinder(QWidget* control, Query* query, const QString& fieldName)
    : QObject(control), m_control(control), m_query(query), m_fieldName(fieldName)
{
}

FieldBinder::~FieldBinder()
{
    if (m_query)
        m_query->removeEditorFlush(this);
}

void FieldBinder::setQuery(Query* query)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    if (m_query)
        m_query->removeEditorFlush(this);
    m_query = query;
    if (query) {
        query->addEditorFlush(this, [this] { flush(); });
        auto full = [this] { reload(); };
        m_connections << connect(query, &Query::rowsReset, this, full);
        m_connections << connect(query, &Query::currentRowChanged, this, full);
        m_connections << connect(query, &Query::stateChanged, this, full);
        m_connections << connect(query, &Query::rowChanged, this, [this](int row) {
            if (m_query && row == m_query->recNo())
                reload();
        });
    }
    reload();
}

Field* FieldBinder::field() const
{
    if (!m_query || !m_query->active())
        return nullptr;
    Field* f = m_query->findField(m_fieldName);
    return f && f->bound() ? f : nullptr;
}

bool FieldBinder::editable() const
{
    const Field* f = field();
    return f && !f->readOnly() && !f->calculated() && m_query->canModify() && m_query->recNo() >= 0;
}

bool FieldBinder::beginEdit()
{
    if (!editable())
        return false;
    if (!m_query->editing())
        runGuarded([this] { m_query->edit(); });
    return m_query->editing();
}

void FieldBinder::revert()
{
    discardTyping();
    reload();
}

void FieldBinder::reload()
{
    m_loading = true;
    runGuarded([this] { load(); });
    m_loading = false;
}

// --- LineEditBinder ---

LineEditBinder::LineEditBinder(QLineEdit* edit, Query* query, const QString& fieldName)
    : FieldBinder(edit, query, fieldName), m_edit(edit)
{
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this] {
        // Dirty first, so that entering edit mode does not reload over the typing.
        m_dirty = true;
        if (!beginEdit()) {
            m_dirty = false;
            reload();
        }
    });
    connect(edit, &QLineEdit::editingFinished, this, [this] {
        // Leaving the box tells what is wrong with it without holding the user there; the row's
        // post refuses it again and takes the user back to it. A message box coming up (the
        // post's own refusal among them) is no leaving: what it says is said once.
        if (m_awayFromWindow && !m_edit->hasFocus())
            return;
        try {
            flush();
        } catch (const InputError& e) {
            Dialogs::error(e.message());
        } catch (...) {
            showHandlerException(std::current_exception());
        }
    });
    setQuery(query);
}

void LineEditBinder::load()
{
    const Field* f = field();
    const bool editingRow = query() && query()->editing();
    if (m_dirty && editingRow)
        return;   // the user's typing is not overwritten
    m_dirty = false;
    m_edit->setReadOnly(!editable());
    m_edit->setMaxLength(f && f->size() > 0 ? f->size() : 32767);
    const QString text = !f ? QString() : m_edit->hasFocus() ? f->editText() : f->displayText();
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void LineEditBinder::flush()
{
    if (!m_dirty)
        return;
    Field* f = field();
    if (!f || !query()->editing())
        return;
    // A figure is refused with the box to mend, named as the user knows it; so is an emptied box
    // whose column must hold a figure.
    if (const FieldType type = f->type(); (type == FieldType::Money || type == FieldType::Integer)
                                          && (!m_edit->text().trimmed().isEmpty() || f->required() || !f->column().nullable)) {
        if (m_figureCheck)
            m_figureCheck(m_edit);
        else
            figureIn(m_edit, f->figureRange(), f->displayLabel());
    }
    f->setEditText(m_edit->text());
    m_dirty = false;
}

bool LineEditBinder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        m_awayFromWindow = event->type() == QEvent::FocusOut
                           && (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason);
    }
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && !m_dirty)
        reload();
    return FieldBinder::eventFilter(watched, event);
}

// --- CheckBoxBinder ---

CheckBoxBinder::CheckBoxBinder(QCheckBox* box, Query* query, const QString& fieldName, const QVariant& checkedValue,
                               const QVariant& uncheckedValue)
    : FieldBinder(box, query, fieldName), m_box(box), m_checked(checkedValue), m_unchecked(uncheckedValue)
{
    connect(box, &QCheckBox::clicked, this, [this](bool checked) {
        if (loading())
            return;
        if (!beginEdit()) {
            reload();
            return;
        }
        if (!runGuarded([&] { field()->setValue(checked ? m_checked : m_unchecked); }))
            reload();
    });
    setQuery(query);
}

void CheckBoxBinder::load()
{
    const Field* f = field();
    m_box->setEnabled(editable() || !f);
    bool checked = false;
    if (f && !f->isNull()) {
        const QVariant v = f->value();
        checked = v.metaType().id() == QMetaType::QString
            ? v.toString().compare(m_checked.toString(), Qt::CaseInsensitive) == 0
            : v == normalizeValue(f->column(), m_checked, QString());
    }
    m_box->setChecked(checked);
}

// --- ComboBoxBinder ---

ComboBoxBinder::ComboBoxBinder(QComboBox* box, Query* query, const QString& fieldName)
    : FieldBinder(box, query, fieldName), m_box(box)
{
    connect(box, &QComboBox::textActivated, this, [this] {
        if (loading())
            return;
        if (!beginEdit()) {
            reload();
            return;
        }
        m_dirty = true;
        runGuarded([this] { flush(); });
    });
    if (box->isEditable()) {
        connect(box, &QComboBox::editTextChanged, this, [this] {
            if (loading() || !m_box->hasFocus())
                return;
            m_dirty = true;
            if (!beginEdit())
                m_dirty = false;
        });
    }
    setQuery(query);
}

void ComboBoxBinder::load()
{
    if (m_dirty && query() && query()->editing())
        return;
    m_dirty = false;
    const Field* f = field();
    m_box->setEnabled(editable() || !f);
    const QString text = f ? f->asString() : QString();
    if (m_box->isEditable()) {
        // Typed text, like a line edit's, stops at the field's length.
        m_box->lineEdit()->setMaxLength(f && f->size() > 0 ? f->size() : 32767);
        m_box->setEditText(text);
    } else {
        m_box->setCurrentIndex(m_box->findText(text));
    }
}

void ComboBoxBinder::flush()
{
    if (!m_dirty)
        return;
    if (Field* f = field(); f && query()->editing())
        f->setAsString(m_box->currentText());
    m_dirty = false;
}

// --- LookupComboBinder ---

LookupComboBinder::LookupComboBinder(QComboBox* box, Query* query, const QString& fieldName, Query* list,
                                     const QString& keyField, const QString& listField)
    : FieldBinder(box, query, fieldName), m_box(box), m_keyField(keyField), m_listField(listField)
{
    connect(box, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (loading())
            return;
        if (!beginEdit()) {
            reload();
            return;
        }
        if (!runGuarded([&] { field()->setValue(m_box->itemData(index)); }))
            reload();
    });
    setList(list);
    setQuery(query);
}

void LookupComboBinder::setList(Query* list)
{
    disconnect(m_listConnection);
    m_list = list;
    if (list)
        m_listConnection = connect(list, &Query::rowsReset, this, [this] {
            runGuarded([this] { fillList(); });
            reload();
        });
    runGuarded([this] { fillList(); });
}

void LookupComboBinder::fillList()
{
    m_box->clear();
    if (!m_list || !m_list->active())
        return;
    const Field& key = m_list->field(m_keyField);
    const Field& text = m_list->field(m_listField);
    for (int row = 0; row < m_list->recordCount(); ++row) {
        RowScope scope(*m_list, row);
        m_box->addItem(text.displayText(), key.value());
    }
}

void LookupComboBinder::load()
{
    const Field* f = field();
    m_box->setEnabled(editable() || !f);
    m_box->setCurrentIndex(f && !f->isNull() ? m_box->findData(f->value()) : -1);
}

// --- MemoBinder ---

MemoBinder::MemoBinder(QPlainTextEdit* edit, Query* query, const QString& fieldName)
    : FieldBinder(edit, query, fieldName), m_plain(edit)
{
    edit->installEventFilter(this);
    connect(edit, &QPlainTextEdit::textChanged, this, &MemoBinder::userChanged);
    setQuery(query);
}

MemoBinder::MemoBinder(QTextEdit* edit, Query* query, const QString& fieldName, bool richText)
    : FieldBinder(edit, query, fieldName), m_rich(edit), m_richText(richText)
{
    edit->installEventFilter(this);
    connect(edit, &QTextEdit::textChanged, this, &MemoBinder::userChanged);
    setQuery(query);
}

void MemoBinder::userChanged()
{
    if (loading())
        return;
    m_dirty = true;
    if (!beginEdit()) {
        m_dirty = false;
        reload();
    }
}

void MemoBinder::load()
{
    if (m_dirty && query() && query()->editing())
        return;
    m_dirty = false;
    const Field* f = field();
    const QString text = f ? f->asString() : QString();
    const bool readOnly = !editable();
    if (m_plain) {
        m_plain->setReadOnly(readOnly);
        if (m_plain->toPlainText() != text)
            m_plain->setPlainText(text);
    } else {
        m_rich->setReadOnly(readOnly);
        if (m_richText)
            Rtf::read(text, *m_rich->document());
        else if (m_rich->toPlainText() != text)
            m_rich->setPlainText(text);
    }
}

void MemoBinder::flush()
{
    if (!m_dirty)
        return;
    Field* f = field();
    if (!f || !query()->editing())
        return;
    f->setAsString(m_plain ? m_plain->toPlainText() : m_richText ? Rtf::write(*m_rich->document()) : m_rich->toPlainText());
    m_dirty = false;
}

bool MemoBinder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        runGuarded([this] { flush(); });
    return FieldBinder::eventFilter(watched, event);
}

// --- LabelBinder ---

LabelBinder::LabelBinder(QLabel* label, Query* query, const QString& fieldName)
    : FieldBinder(label, query, fieldName), m_label(label)
{
    setQuery(query);
}

void LabelBinder::load()
{
    const Field* f = field();
    m_label->setText(f ? f->displayText() : QString());
}

// --- plain boxes ---

void limitToField(QLineEdit* box, const Field& field)
{
    if (field.size() > 0)
        box->setMaxLength(field.size());
}

void limitToColumn(QLineEdit* box, Connection& connection, const QString& table, const QString& column)
{
    if (const SqlColumn c = Statement::describeColumn(connection, table, column); c.isText())
        box->setMaxLength(c.charLength());
}
