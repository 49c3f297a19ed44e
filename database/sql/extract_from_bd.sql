/*
  Loading the railway objects of another database into the one in use, first
  half: run by the tool while it is connected to the other database, with the
  SQL folder as its working folder. It reads the other database only and
  writes ../TBL/merge_data.sql (the merge's temporary folder beside the SQL
  folder): the statements that the second half (load_to_bd.sql) runs on the
  database in use in one transaction. No file name stands in the text but
  these fixed ones.

  What is taken: the railways and their divisions, the directions with their
  kilometres, the branch lines with their stations, nodes, hauls, ways, block
  sections, track circuits, SAUT points and other objects, and the routes.
  Trips (sessions and their results) and the preferences stay behind.

  Nothing already stored is overwritten: every object gets a new key from a
  range of its generator that the load reserves first (GEN_ID advanced by the
  largest key of the other database; the new key is the start of the range
  plus the old key), and every reference is moved into the same ranges. A
  railway of the same name is the one already stored (else it is added, with
  its own key when that is free); a station of the same name as one already
  stored is that station (the editor keeps station names unique), and its
  station SAUT points are added where it has none of that name; the stations
  joined so become nodal by the load. A branch line or a route of a stored
  one's name is loaded under a name of its own (the database's insert
  triggers); the line after each names the renaming for the list of them.
*/

SET HEADING OFF;
SET ECHO OFF;
SET TERM ^ ;
OUTPUT ../TBL/merge_data.sql^

EXECUTE BLOCK RETURNS (L VARCHAR(2000))
AS
  /* A text as a quoted literal. */
  DECLARE FUNCTION Q (S VARCHAR(100)) RETURNS VARCHAR(210)
  AS
  BEGIN
    RETURN '''' || REPLACE(COALESCE(S, ''), '''', '''''') || '''';
  END

  /* A number as a literal with a point. */
  DECLARE FUNCTION F (D DOUBLE PRECISION) RETURNS VARCHAR(40)
  AS
  BEGIN
    RETURN CAST(COALESCE(D, 0) AS VARCHAR(40));
  END

  /* The new key of the object V of generator G (none, 0 or below, stays). */
  DECLARE FUNCTION K (G VARCHAR(20), V INTEGER) RETURNS VARCHAR(100)
  AS
  BEGIN
    IF (V IS NULL OR V <= 0) THEN RETURN CAST(COALESCE(V, -1) AS VARCHAR(12));
    RETURN '(CAST(RDB$GET_CONTEXT(''USER_TRANSACTION'', ''' || G || ''') AS INTEGER) + ' || V || ')';
  END

  /* The key in the database in use of the railway V. */
  DECLARE FUNCTION R (V INTEGER) RETURNS VARCHAR(120)
  AS
  BEGIN
    IF (V IS NULL OR V <= 0) THEN RETURN CAST(COALESCE(V, 0) AS VARCHAR(12));
    RETURN 'COALESCE(CAST(RDB$GET_CONTEXT(''USER_TRANSACTION'', ''ROAD_' || V || ''') AS INTEGER), ' || V || ')';
  END

  /* The station stored before the load under the name N, as a query. (The
     routines here call no other: a routine sees only the block's variables.) */
  DECLARE FUNCTION OLD_STN (N VARCHAR(30)) RETURNS VARCHAR(300)
  AS
  BEGIN
    RETURN '(SELECT MIN(STN_KEY) FROM STATIONS WHERE STN_KEY <= CAST(RDB$GET_CONTEXT(''USER_TRANSACTION'', ''STATION'')'
      || ' AS INTEGER) AND UPPER(TRIM(NAME)) = UPPER(TRIM(''' || REPLACE(COALESCE(N, ''), '''', '''''') || ''')))';
  END

  /* The key in the database in use of the station V: the station stored
     before under its name, else its new key. */
  DECLARE FUNCTION S (V INTEGER) RETURNS VARCHAR(500)
  AS
  DECLARE N VARCHAR(30);
  DECLARE NEW_KEY VARCHAR(100);
  BEGIN
    IF (V IS NULL OR V <= 0) THEN RETURN CAST(COALESCE(V, -1) AS VARCHAR(12));
    NEW_KEY = '(CAST(RDB$GET_CONTEXT(''USER_TRANSACTION'', ''STATION'') AS INTEGER) + ' || V || ')';
    N = NULL;
    SELECT NAME FROM STATIONS WHERE STN_KEY = :V INTO :N;
    IF (N IS NULL) THEN RETURN NEW_KEY;
    RETURN 'COALESCE((SELECT MIN(STN_KEY) FROM STATIONS WHERE STN_KEY <= CAST(RDB$GET_CONTEXT(''USER_TRANSACTION'','
      || ' ''STATION'') AS INTEGER) AND UPPER(TRIM(NAME)) = UPPER(TRIM(''' || REPLACE(N, '''', '''''') || '''))), '
      || NEW_KEY || ')';
  END

  /* The start of the range of generator G for the keys up to V. */
  DECLARE FUNCTION RESERVE (G VARCHAR(20), V INTEGER) RETURNS VARCHAR(200)
  AS
  BEGIN
    V = COALESCE(V, 0);
    IF (V < 0) THEN V = 0;
    RETURN 'SELECT RDB$SET_CONTEXT(''USER_TRANSACTION'', ''' || G || ''', GEN_ID(GEN_' || G || ', ' || V || ') - ' || V
      || ') FROM RDB$DATABASE;';
  END

  DECLARE I1 INTEGER; DECLARE I2 INTEGER; DECLARE I3 INTEGER; DECLARE I4 INTEGER; DECLARE I5 INTEGER;
  DECLARE I6 INTEGER; DECLARE I7 INTEGER; DECLARE I8 INTEGER; DECLARE I9 INTEGER; DECLARE I10 INTEGER;
  DECLARE I11 INTEGER; DECLARE I12 INTEGER; DECLARE I13 INTEGER; DECLARE I14 INTEGER; DECLARE I15 INTEGER;
  DECLARE D1 DOUBLE PRECISION; DECLARE D2 DOUBLE PRECISION; DECLARE D3 DOUBLE PRECISION;
  DECLARE D4 DOUBLE PRECISION; DECLARE D5 DOUBLE PRECISION; DECLARE D6 DOUBLE PRECISION;
  DECLARE N1 VARCHAR(85); DECLARE N2 VARCHAR(85);
  DECLARE K VARCHAR(600); DECLARE P INTEGER; DECLARE KV INTEGER;
  DECLARE KG VARCHAR(20); DECLARE KT VARCHAR(31); DECLARE KC VARCHAR(31);
BEGIN
  /* The ranges of keys: each generator after its table and key column. */
  K = 'BRANCH BRANCH_LINES BRANCH_KEY ROUTE ROUTES ROUTE_KEY STATION STATIONS STN_KEY '
    || 'BRANCH_NODE BRANCH_NODES NODE_KEY HAUL HAULS HAUL_KEY HAUL_WAY HAUL_WAYS HAUL_WAY_KEY '
    || 'BLOCK BLOCKS BLOCK_KEY TRANSL BLOCK_TRANSLATIONS TRANSL_KEY JTC JTCS JTC_KEY SAUT SAUT_POINTS SAUT_KEY '
    || 'OTHER_OBJECT OTHER_OBJECTS OBJ_KEY DIRECTION NODES_DIRECTIONS DIR_KEY KILOMETER KILOMETRES KM_KEY ';
  WHILE (K <> '') DO
  BEGIN
    P = POSITION(' ' IN K); KG = LEFT(K, P - 1); K = SUBSTRING(K FROM P + 1);
    P = POSITION(' ' IN K); KT = LEFT(K, P - 1); K = SUBSTRING(K FROM P + 1);
    P = POSITION(' ' IN K); KC = LEFT(K, P - 1); K = SUBSTRING(K FROM P + 1);
    EXECUTE STATEMENT 'SELECT MAX(' || KC || ') FROM ' || KT INTO :KV;
    L = RESERVE(KG, KV); SUSPEND;
  END

  /* Railways: the one of the same name, else added. */
  FOR SELECT ROAD_KEY, NAME FROM RAIL_ROADS ORDER BY ROAD_KEY INTO :I1, :N1 DO
  BEGIN
    L = 'INSERT INTO RAIL_ROADS (ROAD_KEY, NAME) SELECT IIF(EXISTS (SELECT 1 FROM RAIL_ROADS WHERE ROAD_KEY = ' || I1
      || '), NEXT VALUE FOR GEN_ROAD, ' || I1 || '), ' || Q(N1) || ' FROM RDB$DATABASE'
      || ' WHERE NOT EXISTS (SELECT 1 FROM RAIL_ROADS WHERE UPPER(TRIM(NAME)) = UPPER(TRIM(' || Q(N1) || ')));';
    SUSPEND;
    L = 'SELECT RDB$SET_CONTEXT(''USER_TRANSACTION'', ''ROAD_' || I1 || ''', (SELECT MIN(ROAD_KEY) FROM RAIL_ROADS'
      || ' WHERE UPPER(TRIM(NAME)) = UPPER(TRIM(' || Q(N1) || ')))) FROM RDB$DATABASE;';
    SUSPEND;
  END

  /* Divisions: those listed, and those the branch lines and block sections use. */
  FOR SELECT DISTINCT ROAD_KEY, DIVISION FROM (
        SELECT ROAD_KEY, DIVISION FROM DIVISIONS
        UNION SELECT ROAD_KEY, DIVISION FROM BRANCH_LINES
        UNION SELECT ROAD_KEY, DIVISION FROM BLOCKS) X
      WHERE X.DIVISION > 0 AND EXISTS (SELECT 1 FROM RAIL_ROADS RR WHERE RR.ROAD_KEY = X.ROAD_KEY)
      INTO :I1, :I2 DO
  BEGIN
    L = 'INSERT INTO DIVISIONS (ROAD_KEY, DIVISION) SELECT ' || R(I1) || ', ' || I2 || ' FROM RDB$DATABASE'
      || ' WHERE NOT EXISTS (SELECT 1 FROM DIVISIONS WHERE ROAD_KEY = ' || R(I1) || ' AND DIVISION = ' || I2 || ');';
    SUSPEND;
  END

  FOR SELECT DIR_KEY, ODD_NODE, EVEN_NODE, DIR_NAME FROM NODES_DIRECTIONS ORDER BY DIR_KEY
      INTO :I1, :I2, :I3, :N1 DO
  BEGIN
    L = 'INSERT INTO NODES_DIRECTIONS (DIR_KEY, ODD_NODE, EVEN_NODE, DIR_NAME) VALUES (' || K('DIRECTION', I1) || ', '
      || K('BRANCH_NODE', I2) || ', ' || K('BRANCH_NODE', I3) || ', ' || Q(N1) || ');';
    SUSPEND;
  END

  FOR SELECT BRANCH_KEY, ROAD_KEY, DIVISION, NAME, EVEN, DIR_KEY FROM BRANCH_LINES ORDER BY BRANCH_KEY
      INTO :I1, :I2, :I3, :N1, :I4, :I5 DO
  BEGIN
    L = 'INSERT INTO BRANCH_LINES (BRANCH_KEY, ROAD_KEY, DIVISION, NAME, EVEN, DIR_KEY) VALUES (' || K('BRANCH', I1)
      || ', ' || R(I2) || ', ' || I3 || ', ' || Q(N1) || ', ' || I4 || ', ' || K('DIRECTION', I5) || ');';
    SUSPEND;
    /* the line of the list of renamings when another line had its name */
    L = 'SELECT NOTE FROM LOADED_LINE_NOTE(''BRANCH'', ' || K('BRANCH', I1) || ', ' || Q(N1) || ');';
    SUSPEND;
  END

  FOR SELECT STN_KEY, NAME, NODAL, AXIS_LATITUDE, AXIS_LONGITUDE, STN_COD FROM STATIONS ORDER BY STN_KEY
      INTO :I1, :N1, :I2, :D1, :D2, :I3 DO
  BEGIN
    L = 'INSERT INTO STATIONS (STN_KEY, NAME, NODAL, AXIS_LATITUDE, AXIS_LONGITUDE, STN_COD) SELECT '
      || K('STATION', I1) || ', ' || Q(N1) || ', ' || I2 || ', ' || F(D1) || ', ' || F(D2) || ', ' || I3
      || ' FROM RDB$DATABASE WHERE ' || OLD_STN(N1) || ' IS NULL;';
    SUSPEND;
  END

  FOR SELECT NODE_KEY, BRANCH_KEY, STN_KEY, AXIS_ORDINATE, EVEN_HAUL_KEY, ODD_HAUL_KEY, AUTO_CORRECTION, DIR_KEY
      FROM BRANCH_NODES ORDER BY NODE_KEY INTO :I1, :I2, :I3, :D1, :I4, :I5, :I6, :I7 DO
  BEGIN
    L = 'INSERT INTO BRANCH_NODES (NODE_KEY, BRANCH_KEY, STN_KEY, AXIS_ORDINATE, EVEN_HAUL_KEY, ODD_HAUL_KEY,'
      || ' AUTO_CORRECTION, DIR_KEY) VALUES (' || K('BRANCH_NODE', I1) || ', ' || K('BRANCH', I2) || ', ' || S(I3)
      || ', ' || F(D1) || ', ' || K('HAUL', I4) || ', ' || K('HAUL', I5) || ', ' || I6 || ', ' || K('DIRECTION', I7)
      || ');';
    SUSPEND;
  END

  FOR SELECT HAUL_KEY, BRANCH_KEY, EVEN_NODE_KEY, ODD_NODE_KEY, TRACTION, SINGLEWAY, DIR_KEY FROM HAULS
      ORDER BY HAUL_KEY INTO :I1, :I2, :I3, :I4, :I5, :I6, :I7 DO
  BEGIN
    L = 'INSERT INTO HAULS (HAUL_KEY, BRANCH_KEY, EVEN_NODE_KEY, ODD_NODE_KEY, TRACTION, SINGLEWAY, DIR_KEY) VALUES ('
      || K('HAUL', I1) || ', ' || K('BRANCH', I2) || ', ' || K('BRANCH_NODE', I3) || ', ' || K('BRANCH_NODE', I4)
      || ', ' || I5 || ', ' || I6 || ', ' || K('DIRECTION', I7) || ');';
    SUSPEND;
  END

  FOR SELECT HAUL_WAY_KEY, HAUL_KEY, NAME, EVEN, EVEN_ORDINATE, EVEN_LATITUDE, EVEN_LONGITUDE, ODD_ORDINATE,
             ODD_LATITUDE, ODD_LONGITUDE, WRONG_WAY, WAY_NUMBER FROM HAUL_WAYS ORDER BY HAUL_WAY_KEY
      INTO :I1, :I2, :N1, :I3, :D1, :D2, :D3, :D4, :D5, :D6, :I4, :I5 DO
  BEGIN
    L = 'INSERT INTO HAUL_WAYS (HAUL_WAY_KEY, HAUL_KEY, NAME, EVEN, EVEN_ORDINATE, EVEN_LATITUDE, EVEN_LONGITUDE,'
      || ' ODD_ORDINATE, ODD_LATITUDE, ODD_LONGITUDE, WRONG_WAY, WAY_NUMBER) VALUES (' || K('HAUL_WAY', I1) || ', '
      || K('HAUL', I2) || ', ' || Q(N1) || ', ' || I3 || ', ' || F(D1) || ', ' || F(D2) || ', ' || F(D3) || ', '
      || F(D4) || ', ' || F(D5) || ', ' || F(D6) || ', ' || I4 || ', ' || I5 || ');';
    SUSPEND;
  END

  FOR SELECT BLOCK_KEY, BLOCK_TYPE, WAY_KEY, EVEN_BLOCK_KEY, ODD_BLOCK_KEY, NAME, SIGNAL, SIGNAL_ORDINATE,
             SIGNAL_LATITUDE, SIGNAL_LONGITUDE, BEGIN_ORDINATE, BLOCK_LENGTH, SUPPLY_FREQ, KPT, TONAL,
             DIELECTRIC_JOINT, ROAD_KEY, DIVISION, SIGNAL_OFFSET, AUTO_CORRECTION, TC_NAME
      FROM BLOCKS ORDER BY BLOCK_KEY
      INTO :I1, :I2, :I3, :I4, :I5, :N1, :I6, :D1, :D2, :D3, :D4, :I7, :I8, :I9, :I10, :I11, :I12, :I13, :I14,
           :I15, :N2 DO
  BEGIN
    L = 'INSERT INTO BLOCKS (BLOCK_KEY, BLOCK_TYPE, WAY_KEY, EVEN_BLOCK_KEY, ODD_BLOCK_KEY, NAME, SIGNAL,'
      || ' SIGNAL_ORDINATE, SIGNAL_LATITUDE, SIGNAL_LONGITUDE, BEGIN_ORDINATE, BLOCK_LENGTH, SUPPLY_FREQ, KPT, TONAL,'
      || ' DIELECTRIC_JOINT, ROAD_KEY, DIVISION, SIGNAL_OFFSET, AUTO_CORRECTION, TC_NAME) VALUES ('
      || K('BLOCK', I1) || ', ' || I2 || ', ' || K('HAUL_WAY', I3) || ', ' || K('BLOCK', I4) || ', '
      || K('BLOCK', I5) || ', ' || Q(N1) || ', ' || I6 || ', ' || F(D1) || ', ' || F(D2) || ', ' || F(D3) || ', '
      || F(D4) || ', ' || I7 || ', ' || I8 || ', ' || I9 || ', ' || I10 || ', ' || I11 || ', ' || R(I12) || ', '
      || I13 || ', ' || I14 || ', ' || I15 || ', ' || Q(N2) || ');';
    SUSPEND;
  END

  FOR SELECT TRANSL_KEY, BLOCK_KEY, TRANSL_NUMBER, TRANSL_ORDINATE, TRANSL_LATITUDE, TRANSL_LONGITUDE, ENABLED,
             TC_NAME FROM BLOCK_TRANSLATIONS ORDER BY TRANSL_KEY
      INTO :I1, :I2, :I3, :D1, :D2, :D3, :I4, :N1 DO
  BEGIN
    L = 'INSERT INTO BLOCK_TRANSLATIONS (TRANSL_KEY, BLOCK_KEY, TRANSL_NUMBER, TRANSL_ORDINATE, TRANSL_LATITUDE,'
      || ' TRANSL_LONGITUDE, ENABLED, TC_NAME) VALUES (' || K('TRANSL', I1) || ', ' || K('BLOCK', I2) || ', ' || I3
      || ', ' || F(D1) || ', ' || F(D2) || ', ' || F(D3) || ', ' || I4 || ', ' || Q(N1) || ');';
    SUSPEND;
  END

  FOR SELECT JTC_KEY, BLOCK_KEY, STATIONS_JTC, JTC_NUMBER, NAME, JTC_GENERATOR, FREQUENCY, MODULATION, ORDINATE,
             LATITUDE, LONGITUDE, JOINT FROM JTCS ORDER BY JTC_KEY
      INTO :I1, :I2, :I3, :I4, :N1, :I5, :I6, :I7, :D1, :D2, :D3, :I8 DO
  BEGIN
    L = 'INSERT INTO JTCS (JTC_KEY, BLOCK_KEY, STATIONS_JTC, JTC_NUMBER, NAME, JTC_GENERATOR, FREQUENCY, MODULATION,'
      || ' ORDINATE, LATITUDE, LONGITUDE, JOINT) VALUES (' || K('JTC', I1) || ', ' || K('BLOCK', I2) || ', ' || I3
      || ', ' || I4 || ', ' || Q(N1) || ', ' || I5 || ', ' || I6 || ', ' || I7 || ', ' || F(D1) || ', ' || F(D2)
      || ', ' || F(D3) || ', ' || I8 || ');';
    SUSPEND;
  END

  /* SAUT points: under a block section, or under a station (not twice under
     a station already stored). */
  FOR SELECT SAUT_KEY, PARENT_KEY, NAME, STATIONS_POINT, POINT_ORDINATE, SIGNAL_OFFSET, POINT_LATITUDE,
             POINT_LONGITUDE, POINT_TYPE, HAUL_CODE, F_SL1, L_SL1, F_SL2, L_SL2, L_I, EVEN
      FROM SAUT_POINTS ORDER BY SAUT_KEY
      INTO :I1, :I2, :N1, :I3, :D1, :I4, :D2, :D3, :I5, :I6, :I7, :D4, :I8, :D5, :D6, :I9 DO
  BEGIN
    L = 'INSERT INTO SAUT_POINTS (SAUT_KEY, PARENT_KEY, NAME, STATIONS_POINT, POINT_ORDINATE, SIGNAL_OFFSET,'
      || ' POINT_LATITUDE, POINT_LONGITUDE, POINT_TYPE, HAUL_CODE, F_SL1, L_SL1, F_SL2, L_SL2, L_I, EVEN) SELECT '
      || K('SAUT', I1) || ', ' || IIF(I3 = 1, S(I2), K('BLOCK', I2)) || ', ' || Q(N1) || ', ' || I3 || ', ' || F(D1)
      || ', ' || I4 || ', ' || F(D2) || ', ' || F(D3) || ', ' || I5 || ', ' || I6 || ', ' || I7 || ', ' || F(D4)
      || ', ' || I8 || ', ' || F(D5) || ', ' || F(D6) || ', ' || I9 || ' FROM RDB$DATABASE';
    IF (I3 = 1) THEN
      L = L || ' WHERE NOT EXISTS (SELECT 1 FROM SAUT_POINTS WHERE STATIONS_POINT = 1 AND PARENT_KEY = ' || S(I2)
        || ' AND UPPER(TRIM(NAME)) = UPPER(TRIM(' || Q(N1) || ')))';
    L = L || ';';
    SUSPEND;
  END

  FOR SELECT OBJ_KEY, PARENT_KEY, NAME, OBJ_ORDINATE, OBJ_LATITUDE, OBJ_LONGITUDE, OBJ_LENGTH, OBJ_VARIANT
      FROM OTHER_OBJECTS ORDER BY OBJ_KEY INTO :I1, :I2, :N1, :D1, :D2, :D3, :I3, :I4 DO
  BEGIN
    L = 'INSERT INTO OTHER_OBJECTS (OBJ_KEY, PARENT_KEY, NAME, OBJ_ORDINATE, OBJ_LATITUDE, OBJ_LONGITUDE, OBJ_LENGTH,'
      || ' OBJ_VARIANT) VALUES (' || K('OTHER_OBJECT', I1) || ', ' || K('HAUL_WAY', I2) || ', ' || Q(N1) || ', '
      || F(D1) || ', ' || F(D2) || ', ' || F(D3) || ', ' || I3 || ', ' || I4 || ');';
    SUSPEND;
  END

  FOR SELECT KM_KEY, DIR_KEY, KM_VALUE, KM_LENGTH FROM KILOMETRES ORDER BY KM_KEY INTO :I1, :I2, :I3, :D1 DO
  BEGIN
    L = 'INSERT INTO KILOMETRES (KM_KEY, DIR_KEY, KM_VALUE, KM_LENGTH) VALUES (' || K('KILOMETER', I1) || ', '
      || K('DIRECTION', I2) || ', ' || I3 || ', ' || F(D1) || ');';
    SUSPEND;
  END

  FOR SELECT ROUTE_KEY, NAME FROM ROUTES ORDER BY ROUTE_KEY INTO :I1, :N1 DO
  BEGIN
    L = 'INSERT INTO ROUTES (ROUTE_KEY, NAME) VALUES (' || K('ROUTE', I1) || ', ' || Q(N1) || ');';
    SUSPEND;
    L = 'SELECT NOTE FROM LOADED_LINE_NOTE(''ROUTE'', ' || K('ROUTE', I1) || ', ' || Q(N1) || ');';
    SUSPEND;
  END

  FOR SELECT ROUTE_KEY, HAUL_INDEX, HAUL_KEY, BEGIN_STN_KEY, END_STN_KEY FROM ROUTE_HAULS
      ORDER BY ROUTE_KEY, HAUL_INDEX INTO :I1, :I2, :I3, :I4, :I5 DO
  BEGIN
    L = 'INSERT INTO ROUTE_HAULS (ROUTE_KEY, HAUL_INDEX, HAUL_KEY, BEGIN_STN_KEY, END_STN_KEY) VALUES ('
      || K('ROUTE', I1) || ', ' || I2 || ', ' || K('HAUL', I3) || ', ' || S(I4) || ', ' || S(I5) || ');';
    SUSPEND;
  END
END^

OUTPUT^
SET TERM ; ^
SET ECHO ON;
SET HEADING ON;
