/* A range belongs to its manufacturer: it cannot exist without it, deleting a manufacturer removes
   its ranges in the same statement, and a manufacturer's code cannot change while it has ranges
   (no update action). Parts are not tied to their manufacturer here. */

ALTER TABLE MANSUB ADD CONSTRAINT FK_MANSUB_MAN FOREIGN KEY (CODE) REFERENCES MAN (CODE) ON DELETE CASCADE;
