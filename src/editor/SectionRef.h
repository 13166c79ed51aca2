#pragma once
#include "data/Money.h"
#include "data/StoredProc.h"
#include "platform/Errors.h"

#include <QString>

class Connection;
class Query;

// A section as a list showed it to the user: its identity (SECTIONMARKUP.SECTIONID), which no move,
// insert or delete of sections and no copy of the estimate changes, and the number and name it was
// shown with (for messages). A section's number is only its place: a colleague's move renumbers the
// sections between, and a section added after the highest takes the number of one deleted at the
// end. So a write that names a section carries what the user read and finds the section by its
// identity when it is made (SectionLookup), never by the number the list showed.
struct SectionRef {
    qint64 id = 0;   // 0: no section
    int no = 0;
    QString name;

    bool isNone() const { return id == 0; }

    // The current row of a list of section rows (columns SECTIONID, SECTIONNO, SECTIONNAME); none
    // when the list is closed or empty.
    static SectionRef current(const Query& list);
    // The row of such a list that shows number `no`; none when it shows no such number.
    static SectionRef listed(const Query& list, int no);
    // The row of such a list that shows this section, found by its identity; -1 when the list no
    // longer holds it (another user deleted it since the section was read).
    int rowIn(const Query& list) const;
    // This section as such a list shows it now (a colleague's move may have given it another
    // number); as it was read when the list no longer holds it.
    SectionRef asListedIn(const Query& list) const;
};

// A write refused because the section it names was deleted by another user since the list was read.
// Nothing of the write was made; the caller reads the list again.
class SectionGoneError : public AppError {
public:
    explicit SectionGoneError(const SectionRef& read);
    static QString text(const SectionRef& read);
    // What the costing list tells when it finds the section it showed gone and shows another.
    static QString movedText(const SectionRef& read, const SectionRef& shown);
    SectionRef section;
};

// A section as stored at the moment of a write.
struct StoredSection {
    int no = 0;
    qint64 qty = 0;
    Money fitAdj, comAdj, maintAdj;
};

// The one way a write finds the section the user read (SECTION_BY_ID): in the caller's transaction,
// after the estimate's write lock, which it takes, so that no colleague can renumber or delete the
// section before the write that follows commits. Refuses with SectionGoneError when the section is
// gone. The call is prepared once per connection.
class SectionLookup {
public:
    explicit SectionLookup(Connection& connection);

    StoredSection find(const QString& estimate, const SectionRef& read);
    int numberNow(const QString& estimate, const SectionRef& read) { return find(estimate, read).no; }

private:
    StoredProc m_byId;
};
