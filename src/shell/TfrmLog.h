#pragma once
#include "shell/SessionState.h"

#include <QDialog>

// The logon dialog: user, password and role, with the users already attached.
class TfrmLog : public QDialog {
    Q_OBJECT
public:
    TfrmLog(SessionState& session, QWidget* parent = nullptr);

private:
    SessionState& m_session;
};
