/*
  Loading the railway objects of another database into the one in use,
  second half: run by the tool while it is connected to the database in use,
  after extract_from_bd.sql has written ../TBL/merge_data.sql (the tool reads
  it relative to the script it runs, which lies in the SQL folder).

  Everything runs in one transaction that the script's last COMMIT ends: a
  failing statement ends the tool (bail on error) without it, so the load
  lands whole or not at all. The transaction waits at most 30 seconds for a
  row another user is changing (a station that becomes nodal), and then fails.
*/

SET TRANSACTION READ WRITE WAIT ISOLATION LEVEL SNAPSHOT LOCK TIMEOUT 30;

/* Every generator stands at least at the largest key of its table, so the
   ranges reserved by merge_data.sql hold no key already stored. */
EXECUTE PROCEDURE CHECK_BRANCH_OBJECTS_GENER;

/* A loaded branch line or route whose name one stored before (or one
   loaded before it) carries gets a name of its own from the database's insert
   triggers: the name with the first free number " (2)", " (3)" ... after it,
   so that a line or a route chosen by its name is never one of two. Each
   renaming is written to ../TBL/renamed.txt (a line after "> ", the
   statements after the inserts), which the editor lists when the load is
   done. */
SET ECHO OFF;
SET HEADING OFF;
OUTPUT ../TBL/renamed.txt;
INPUT ../TBL/merge_data.sql;
OUTPUT;
SET HEADING ON;
SET ECHO ON;

/* The stations that the loaded branch lines reach: nodal when they lie on
   more than one line. */
SET TERM ^ ;
EXECUTE BLOCK
AS
DECLARE K INTEGER;
BEGIN
  FOR SELECT DISTINCT STN_KEY FROM BRANCH_NODES
      WHERE NODE_KEY > CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'BRANCH_NODE') AS INTEGER)
      INTO :K DO
    EXECUTE PROCEDURE REFRESH_STATION_NODAL(:K);
END^
SET TERM ; ^
