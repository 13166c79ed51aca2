#pragma once

class Connection;

// The number to use for a new part's key "SP" + n, from the candidate that SPGET_NEXT_PART_UN
// proposed: the candidate itself when the catalogue does not hold its key, else the first free one
// above it, and then DEFAULTS.UN is set to one above the answer so that the next proposal starts
// past the keys found taken. Once the search has skipped beyond 100000 it gives up and answers 1
// without writing anything (the catalogue's key then refuses a second SP1). Runs in the
// connection's transaction, started unless one is active; the caller commits it with the new part
// or rolls it back.
int NextFreePartNumber(Connection& connection, int candidate);
