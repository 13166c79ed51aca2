#pragma once
#include <QList>

class Query;

// Before a page is left or the window closes: every list is posted and its pending changes
// written. When a write is refused (the database's text has been shown by then), the user chooses
// between discarding the changes and going back to correct them. A change refused because another
// user changed its row meanwhile, or because the session's role may not make it, is dropped, the
// list read again and the user told and taken back to it. True means the page may be left
// (written or discarded), false that the user goes back.
bool saveOrDiscardPending(const QList<Query*>& lists);

// Drops every pending insert, edit and cached change of the lists, as a refused or abandoned
// update must; a list that cannot drop them keeps them until it is next read (errors ignored).
void discardPending(const QList<Query*>& lists);
