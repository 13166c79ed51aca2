#pragma once
#include <QRect>
#include <QString>
#include <QStringList>

// What the main window knows about the running session. Windows receive it by reference; data
// modules receive only the connection parameters derived from it.
struct SessionState {
    enum Protocol : int { Local = 0, TcpIp = 2 };

    QString currentEstimateNo;   // at most 10 characters
    QString appDir, dataDir, reportsDir, exportDir, updateDir, updateRptDir, helpFile;
    QString serverAddress;       // empty or "localhost" for the local engine
    QString databasePath;
    QString sessionUser;         // at most 30 characters
    QString sessionPassword;
    QString sessionRole;
    int serverProtocol = Local;
    bool autoSearchEnabled = true;
    bool showTakeoffTotals = true;
    QStringList reopenList;
    bool reopenPending = false;
    QString reportEstimateNo;
    QRect savedBounds;           // Left, Top, Right, Bottom kept as a QRect from corners

    static constexpr int MaxEstimateNo = 10;
    static constexpr int MaxUser = 30;
    static constexpr int MaxPassword = 63;
    static constexpr int MaxRole = 31;

    void setCurrentEstimateNo(const QString& no) { currentEstimateNo = no.left(MaxEstimateNo); }
};
