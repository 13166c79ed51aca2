#include "schema/ServerUsers.h"

#include "data/Connection.h"
#include "data/DbError.h"

#include <ibase.h>

namespace {

// Service parameter blocks: a tag, then the value's length and bytes. Attach blocks use one length
// byte, request blocks two (little-endian).
void appendShort(QByteArray& block, char tag, const QByteArray& value)
{
    block.append(tag);
    block.append(char(qMin<qsizetype>(value.size(), 255)));
    block.append(value.left(255));
}

void appendLong(QByteArray& block, char tag, const QByteArray& value)
{
    const auto size = quint16(qMin<qsizetype>(value.size(), 65535));
    block.append(tag);
    block.append(char(size & 0xff));
    block.append(char(size >> 8));
    block.append(value.left(size));
}

} // namespace

namespace ServerUsers {

AddUserResult addUser(const QString& server, const QString& sysdbaPassword, const QString& user,
                      const QString& password, QString* refusal)
{
    ISC_STATUS_ARRAY status{};
    isc_svc_handle service = 0;
    QByteArray attach;
    attach.append(char(isc_spb_version)).append(char(isc_spb_current_version));
    appendShort(attach, isc_spb_utf8_filename, QByteArray());   // the texts below are UTF-8 as they stand
    appendShort(attach, isc_spb_user_name, QByteArrayLiteral("SYSDBA"));
    appendShort(attach, isc_spb_password, sysdbaPassword.toUtf8());
    attach.append(char(isc_spb_connect_timeout)).append(char(4));
    for (int i = 0; i < 4; ++i)
        attach.append(char((ConnectTimeoutSeconds >> (8 * i)) & 0xff));
    QByteArray name = (server + QStringLiteral(":service_mgr")).toUtf8();
    ConnectionParams params;
    params.server = server;
    params.protocol = ConnectionParams::Protocol::TcpIp;
    const AttachWait wait(params);
    if (isc_service_attach(status, 0, name.data(), &service, ISC_USHORT(attach.size()), attach.data()))
        throw wait.error(status);

    QByteArray request;
    request.append(char(isc_action_svc_add_user));
    appendLong(request, isc_spb_sec_username, user.toUtf8());
    appendLong(request, isc_spb_sec_password, password.toUtf8());
    AddUserResult result = Added;
    if (isc_service_start(status, &service, nullptr, ISC_USHORT(request.size()), request.data())) {
        // The server keeps its users in a table keyed by the name: a user that is there already
        // comes back as that key's violation.
        const DbError error = DbError::fromStatus(status);
        result = error.hasCode(DbError::UniqueViolation) ? Exists : Refused;
        if (result == Refused && refusal)
            *refusal = error.message();
    }
    ISC_STATUS_ARRAY detachStatus{};
    isc_service_detach(detachStatus, &service);
    return result;
}

}
