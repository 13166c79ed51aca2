#include "editor/SectionRef.h"

#include "data/Query.h"

namespace {

SectionRef rowOf(const Query& list, int row)
{
    const RowScope scope(list, row);
    return {list.field(QStringLiteral("SECTIONID")).asInteger(),
            static_cast<int>(list.field(QStringLiteral("SECTIONNO")).asInteger()),
            list.field(QStringLiteral("SECTIONNAME")).asString()};
}

// The words every message about a section deleted under the user begins with.
QString goneWords(const SectionRef& read)
{
    return QStringLiteral("Section %1 \"%2\" has been deleted by another user since the list was read")
        .arg(QString::number(read.no), read.name);
}

} // namespace

SectionRef SectionRef::current(const Query& list)
{
    if (!list.active() || list.isEmpty() || list.recNo() < 0)
        return {};
    return rowOf(list, list.recNo());
}

SectionRef SectionRef::listed(const Query& list, int no)
{
    if (!list.active())
        return {};
    const int column = static_cast<int>(list.fieldNames().indexOf(QStringLiteral("SECTIONNO")));
    for (int row = 0; row < list.recordCount(); ++row)
        if (list.value(row, column).toLongLong() == no)
            return rowOf(list, row);
    return {};
}

int SectionRef::rowIn(const Query& list) const
{
    if (isNone() || !list.active())
        return -1;
    const int column = static_cast<int>(list.fieldNames().indexOf(QStringLiteral("SECTIONID")));
    for (int row = 0; row < list.recordCount(); ++row)
        if (list.value(row, column).toLongLong() == id)
            return row;
    return -1;
}

SectionRef SectionRef::asListedIn(const Query& list) const
{
    const int row = rowIn(list);
    return row < 0 ? *this : rowOf(list, row);
}

SectionGoneError::SectionGoneError(const SectionRef& read) : AppError(text(read)), section(read) {}

QString SectionGoneError::text(const SectionRef& read)
{
    return goneWords(read) +
           QStringLiteral(", so nothing was saved. Choose the section again from the list as it is now.");
}

QString SectionGoneError::movedText(const SectionRef& read, const SectionRef& shown)
{
    return goneWords(read) + QStringLiteral(", so the costing list now shows section %1 \"%2\".")
                                 .arg(QString::number(shown.no), shown.name);
}

SectionLookup::SectionLookup(Connection& connection) : m_byId(connection, QStringLiteral("SECTION_BY_ID")) {}

StoredSection SectionLookup::find(const QString& estimate, const SectionRef& read)
{
    if (read.isNone())
        throw AppError(QStringLiteral("No section was chosen: choose one from the list of sections."));
    if (!m_byId.prepared())
        m_byId.prepare();
    m_byId.param(QStringLiteral("ESTIMATE")).setAsString(estimate);
    m_byId.param(QStringLiteral("SECTIONID")).setAsInteger(read.id);
    m_byId.execute();
    const Field& no = m_byId.field(QStringLiteral("SECTIONNO"));
    if (no.isNull())
        throw SectionGoneError(read);
    const auto money = [this](const char* name) { return m_byId.field(QString::fromLatin1(name)).asMoney(); };
    return {static_cast<int>(no.asInteger()), m_byId.field(QStringLiteral("SECTIONQTY")).asInteger(), money("FITADJ"),
            money("COMADJ"), money("MAINTADJ")};
}
