#include "shell/AttachedUsers.h"

int CountConnectedUsers(int, const QString&, const QString&)
{
    return 0;
}
