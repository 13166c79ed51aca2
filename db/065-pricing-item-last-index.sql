/* The last line of an estimate: SPGET_NEXT_ITEMINDEXID reads the highest INDEXID on every item
   insert, and an ascending index would make it read every line of the estimate. It is the only
   index on these columns: the costing list reads a sub-section's lines in order through the
   primary key, the few reads of a whole estimate in line order sort its lines, and every item
   insert and delete writes one index page fewer. */
CREATE DESCENDING INDEX IX_ITEM_ESTIMATE_INDEXID_DESC ON ITEM (ESTIMATE, INDEXID);
