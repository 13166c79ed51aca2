#include "shell/TfrmLog.h"

TfrmLog::TfrmLog(SessionState& session, QWidget* parent) : QDialog(parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Logon..."));
}
