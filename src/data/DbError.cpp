#include "data/DbError.h"

#include <ibase.h>

DbError::DbError(const QString& message, QList<long> codes, long sqlCode)
    : AppError(message), m_codes(std::move(codes)), m_sqlCode(sqlCode)
{
}

DbError DbError::fromStatus(const intptr_t* status)
{
    const ISC_STATUS* vector = status;
    QList<long> codes;
    for (const ISC_STATUS* p = vector; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_warning)
            break;
        if (kind == isc_arg_gds)
            codes.append(static_cast<long>(*p));
        p += (kind == isc_arg_cstring) ? 2 : 1;
    }

    QStringList lines;
    char buffer[1024];
    const ISC_STATUS* cursor = vector;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
        const QString line = QString::fromUtf8(buffer);
        if (lines.isEmpty() || lines.constLast() != line)
            lines.append(line);
    }
    return DbError(lines.join(QLatin1Char('\n')), codes, isc_sqlcode(vector));
}

void DbError::check(const intptr_t* status)
{
    if (status[0] == 1 && status[1] != 0)
        throw fromStatus(status);
}
