#include "shared/NextFreePartNumber.h"

#include "data/Query.h"

namespace {

// Still probed and answered; a search that had to go past it gives up.
constexpr int HighestProbed = 100000;

}

int NextFreePartNumber(Connection& connection, int candidate)
{
    Query probe(connection, QStringLiteral("Select P.UN from Part P Where P.UN = :UN"));
    probe.prepare();
    const auto taken = [&probe](int n) {
        if (probe.active())
            probe.close();
        probe.param(QStringLiteral("UN")).setAsString(QStringLiteral("SP%1").arg(n));
        probe.open();
        return !probe.isEmpty();
    };

    int n = candidate;
    bool skipped = false;
    while (taken(n)) {
        ++n;
        skipped = true;
        if (n > HighestProbed)
            return 1;
    }
    if (skipped) {
        Query floor(connection, QStringLiteral("Update Defaults D Set D.UN = :UN"));
        floor.param(QStringLiteral("UN")).setAsInteger(n + 1);
        floor.execute();
    }
    return n;
}
