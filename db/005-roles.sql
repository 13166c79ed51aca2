/* The two roles that users log on with. They are created first so that every later file, the
   procedure files included, can grant to them. What each role may do is laid out in
   090-grants.sql.

   NONAME is the built-in user that the program logs on as when the server knows no other users;
   it holds SUPERVISOR. */

CREATE ROLE SUPERVISOR;
CREATE ROLE ESTIMATOR;

GRANT SUPERVISOR TO NONAME;
