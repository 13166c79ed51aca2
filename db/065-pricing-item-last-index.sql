/* The last line of an estimate: SPGET_NEXT_ITEMINDEXID reads the highest INDEXID on every item
   insert, and an ascending index would make it read every line of the estimate. */
CREATE DESCENDING INDEX IX_ITEM_ESTIMATE_INDEXID_DESC ON ITEM (ESTIMATE, INDEXID);
