#include "masterdata/PendingChanges.h"

#include "data/Query.h"
#include "data/UpdateSql.h"
#include "data/WriteRetry.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

bool saveOrDiscardPending(const QList<Query*>& lists)
{
    for (Query* list : lists) {
        if (!list || !list->active())
            continue;
        try {
            saveRetrying(*list);
        } catch (const Abort&) {
            return false;   // the user was told already; the change is there to correct
        } catch (const DroppedChangeError& e) {
            // Dropped (a colleague's change meanwhile, or one the role may not make), and the list
            // shows what is stored: back to it, to make the change again if it is still needed.
            Dialogs::error(e.message());
            return false;
        } catch (const std::exception& e) {
            const QString text = QStringLiteral("A change could not be saved:\r%1\r\r"
                                                "Discard the change? Choose No to go back and correct it.")
                                     .arg(QString::fromUtf8(e.what()));
            if (Dialogs::confirm(text, Dialogs::Yes | Dialogs::No, Dialogs::No) != Dialogs::Yes)
                return false;
            list->cancelUpdates();
        }
    }
    return true;
}

void discardPending(const QList<Query*>& lists)
{
    for (Query* list : lists) {
        try {
            if (list->editing())
                list->cancel();
            list->cancelUpdates();
        } catch (...) {
            // Nothing of it was written; what stays pending goes with the next reading.
        }
    }
}
