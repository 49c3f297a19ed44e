// The named SQL texts of the railway-object database. Every database
// operation refers to one of them by name and fills its placeholders through
// SqlFormat (database/sql_command.h): %D an integer, '%S' a text, %.nF a
// number with n decimals, all bound as parameters; a bare %S only a column
// name. The script heads (sqlSetDialect … sqlConnect) are lines of scripts
// for the command-line tool and are filled by ScriptFormat; they carry no
// credentials (the tool gets them from its environment), and scripts are
// UTF-8 (the database, WIN1251, converts their texts; file names stay as the
// file system has them).
#pragma once

#include <string_view>
#include <vector>

namespace orb {

// Holds the statement texts of the database layer in four kinds: script heads, filter fragments,
// plain statements and calls of stored procedures. A caller takes a statement by name, may append
// fragments and an ordering, and passes the values as one list matched to the placeholders by
// position, so the order of the columns in a text is part of its contract. Inserts that carry an
// object's own key take it first, while plain updates take their keys last, after the new values.
// Fragments differ in whether they bring their own "where" or "and", which decides where they can
// be joined on.
inline constexpr char sqlSetDialect[] = "SET SQL DIALECT 3;";
// Takes effect for the connection opened after it, so in a script it has to stand before CONNECT
// or CREATE DATABASE.
inline constexpr char sqlSetNames[] = "SET NAMES UTF8;";
// Page size and default character set are settled when the file is made; text columns that declare
// no character set of their own take WIN1251.
inline constexpr char sqlCreateDatabase[] = "CREATE DATABASE '%S' PAGE_SIZE 16384 DEFAULT CHARACTER SET WIN1251;";
inline constexpr char sqlConnect[] = "CONNECT '%S' ;";
inline constexpr char sqlFltrRoad[] = "(ROAD_KEY = %D)";
inline constexpr char sqlFltrDivision[] = "(DIVISION = %D)";
// A prefix search that ignores case because both sides go through UPPER. STARTING WITH takes % and
// _ in the typed text literally, which LIKE would read as wildcards. An empty text matches each
// name that is not null.
inline constexpr char sqlFltrName[] = "(UPPER(NAME) STARTING WITH UPPER('%S'))";
// The alias A fits sqlFindStations, sqlFindHauls and sqlFindNodes, where it is BRANCH_LINES in all
// three, so one road or division filter serves each of them.
inline constexpr char sqlFltrARoad[] = "(A.ROAD_KEY = %D)";
inline constexpr char sqlFltrADivision[] = "(A.DIVISION = %D)";
// Begins with "and", so it can only follow a condition already in the text; sqlFltrNotStation
// works the same way.
inline constexpr char sqlFltrNotBranch[] = " and (A.BRANCH_KEY <> %D)";
inline constexpr char sqlFltrNotStation[] = " and (B.STN_KEY <> %D)";
// What B stands for depends on the statement: the station itself in sqlFindStations, but in
// sqlFindHauls only the station whose node has the haul as its EVEN_HAUL_KEY. A haul is therefore
// found there by one of its two stations.
inline constexpr char sqlFltrBName[] = "(UPPER(B.NAME) STARTING WITH UPPER('%S'))";
inline constexpr char sqlFltrBeginStnName[] = " (UPPER(BEGIN_STN_NAME) STARTING WITH UPPER('%S')) ";
// Brings its own "where", so the statement it is added to must not have one yet; further
// conditions follow it with "and". The second test drops the row that leads to the excluded
// station.
inline constexpr char sqlFltrPrevHaul[] = " where (BEGIN_STN_KEY = %D) and (END_STN_KEY <> %D)";
// The first half is the join that sqlFindNodes leaves out. Without it that statement would pair
// each branch line with the nodes of all the others.
inline constexpr char sqlFltrNodeStation[] = "(A.BRANCH_KEY = B.BRANCH_KEY) and (B.STN_KEY = %D)";
// The value is a date alone; the fixed time makes the bound the first second of that day. Used
// with sqlFltrStartTo and the same date, it selects sessions started from 00:00:00 to 23:59:59 of
// one day.
inline constexpr char sqlFltrStartFrom[] = "start_time >= '%S 00:00:00'";
inline constexpr char sqlFltrStartTo[] = "start_time <= '%S 23:59:59'";
inline constexpr char sqlFltrFinishFrom[] = "finish_time >= '%S 00:00:00'";
inline constexpr char sqlFltrFinishTo[] = "finish_time <= '%S 23:59:59'";
inline constexpr char sqlFltrNotClosed[] = "closed = 0";
// A parameter can stand for a value but not for a column, so the name becomes part of the
// statement text itself. Only column names known to the program belong here.
inline constexpr char sqlOrderBy[] = " ORDER BY %S ";
// Read with select because the answer is a result row. Inserts such as sqlInsertBranch write the
// key given to them, so a caller needs it before the insert.
inline constexpr char sqlNewObjectKey[] = "select OBJ_KEY from NEW_OBJECT_KEY('%S')";
inline constexpr char sqlSelectRoads[] = "select * from RAIL_ROADS";
inline constexpr char sqlSelectDivisions[] = "select * from DIVISIONS where ROAD_KEY = %D order by division";
inline constexpr char sqlInsertDivision[] = "insert into DIVISIONS (ROAD_KEY,DIVISION) VALUES(%D, %D)";
inline constexpr char sqlDeleteDivision[] = "delete from DIVISIONS where ((ROAD_KEY = %D) and (DIVISION = %D))";
// An aggregate without grouping gives exactly one row, so an absent division reads as CNT = 0 and
// not as an empty result.
inline constexpr char sqlCountDivision[] = "select count(*) as CNT from DIVISIONS where (ROAD_KEY = %D) and (DIVISION = %D)";
inline constexpr char sqlRoadBranchesCount[] = "select * from ROAD_BRANCHES_COUNT(%D)";
inline constexpr char sqlGetBranches[] = "select * from GET_BRANCHES ";
// DIR_KEY is the literal -1, so the text takes five values for six columns: {1, 0, 0, "", 1} gives
// branch 1, road 0, division 0, an empty name and EVEN 1.
inline constexpr char sqlInsertBranch[] = "insert into BRANCH_LINES (BRANCH_KEY, ROAD_KEY, DIVISION, NAME, EVEN, DIR_KEY) VALUES(%D, %D, %D, '%S', %D, -1)";
inline constexpr char sqlUpdateBranch[] = "update BRANCH_LINES set ROAD_KEY = %D, DIVISION = %D, NAME = '%s', EVEN = %D where BRANCH_KEY = %D";
inline constexpr char sqlDeleteBranch[] = "delete from BRANCH_LINES where BRANCH_KEY = %D";
inline constexpr char sqlMakeBranchName[] = "execute procedure MAKE_BRANCH_NAME(%D)";
inline constexpr char sqlSplitBranch[] = "execute procedure SPLIT_BRANCH(%D, %D)";
inline constexpr char sqlSelectDirKey[] = "select DIR_KEY from BRANCH_LINES where BRANCH_KEY = %D";
inline constexpr char sqlGetBranchBoundOrdins[] = "select * from GET_BRANCH_BOUND_ORDINS(%D)";
inline constexpr char sqlGetBranchWays[] = "select * from GET_BRANCH_WAYS(%D)";
// A select from a procedure gets rows only where the procedure executes SUSPEND; anyone who
// redefines a content procedure has to keep that.
inline constexpr char sqlGetBranchContent[] = "select * from GET_BRANCH_CONTENT(%D)";
inline constexpr char sqlCheckUniqStation[] = "select STN_KEY from CHECK_UNIQ_STATION_NAME('%S')";
// Coordinates carry seven decimals, about a centimetre of latitude, and ordinates elsewhere three,
// a metre when counted in kilometres.
inline constexpr char sqlEditStation[] = "execute procedure EDIT_STATION(%D, %D, '%S', %.7F, %.7F)";
inline constexpr char sqlSetStationNodal[] = "update STATIONS set NODAL = %D where STN_KEY = %D";
// The ordinate is the sixth of nine values and the only fractional one. In {2, 1, 2, -1, -1, 12.0,
// 1, -1, 0} node 2 is put on branch 1 for station 2 at 12.000.
inline constexpr char sqlNewBranchNode[] = "execute procedure NEW_BRANCH_NODE(%D, %D, %D, %D, %D, %.3F, %D, %D, %D)";
// Needs both keys, because a station can have nodes on several branch lines, each with its own
// ordinate.
inline constexpr char sqlUpdateNodeOrdinate[] = "update BRANCH_NODES set AXIS_ORDINATE = %.3F where (BRANCH_KEY = %D) and (STN_KEY = %D)";
// A node refers to the haul on either side of it. sqlFindHauls reaches the stations through these
// two columns with inner joins, so a haul is listed only once one node has it as EVEN_HAUL_KEY and
// another as ODD_HAUL_KEY.
inline constexpr char sqlSetNodeEvenHaul[] = "update BRANCH_NODES set EVEN_HAUL_KEY = %D where NODE_KEY = %D";
inline constexpr char sqlSetNodeOddHaul[] = "update BRANCH_NODES set ODD_HAUL_KEY = %D where NODE_KEY = %D";
inline constexpr char sqlDeleteStation[] = "execute procedure DELETE_STATION(%D, %D, 0)";
inline constexpr char sqlJoinStations[] = "execute procedure JOIN_STATIONS(%D, %D, %D)";
// The even node comes before the odd one: {1, 1, 2, 1, 0, 0} makes haul 1 on branch 1 with even
// node 2 and odd node 1. sqlUpdateHaul changes neither the branch nor the nodes.
inline constexpr char sqlInsertHaul[] = "insert into HAULS (HAUL_KEY, BRANCH_KEY, EVEN_NODE_KEY, ODD_NODE_KEY, TRACTION, SINGLEWAY ) VALUES (%D, %D, %D, %D, %D, %D)";
inline constexpr char sqlUpdateHaul[] = "update HAULS set TRACTION = %D, SINGLEWAY = %D where HAUL_KEY = %D";
inline constexpr char sqlDeleteHaul[] = "delete from HAULS where HAUL_KEY = %D";
inline constexpr char sqlSelectStnParams[] = "select B.BRANCH_KEY, A.STN_KEY, A.NAME, A.AXIS_LATITUDE, A.AXIS_LONGITUDE, B.AUTO_CORRECTION from STATIONS A,   BRANCH_NODES B where (A.STN_KEY = B.STN_KEY) and (B.NODE_KEY = %D)";
// Gives one row per node, not per station, so a station lying on two branch lines appears twice,
// told apart by the ordinate and the line's name in brackets.
inline constexpr char sqlFindStations[] = "select A.BRANCH_KEY, C.NODE_KEY, TRIM_RIGHT(B.NAME) || '    ' || '(' || FORMAT_FLOAT_STR(C.AXIS_ORDINATE, 3) || '    '|| TRIM_RIGHT(A.NAME) || ')' AS FULL_STN_NAME from STATIONS B inner join BRANCH_NODES C on (B.STN_KEY = C.STN_KEY) inner join BRANCH_LINES A on (A.BRANCH_KEY = C.BRANCH_KEY) ";
// With node 1 (Альфа) holding the haul as EVEN_HAUL_KEY and node 2 (Бета) as ODD_HAUL_KEY, a line
// with EVEN = 1 gives "Альфа - Бета" and otherwise "Бета - Альфа". Each subquery must find at most
// one node, since the engine raises an error when a single value is asked of several rows.
inline constexpr char sqlFindHauls[] = "select A.BRANCH_KEY,case A.EVEN   when 1 then TRIM_RIGHT(B.NAME) || ' - ' || TRIM_RIGHT(C.NAME)   else TRIM_RIGHT(C.NAME) || ' - ' || TRIM_RIGHT(B.NAME) end as HAUL_NAME from BRANCH_LINES A inner join HAULS D on A.BRANCH_KEY = D.BRANCH_KEY inner join STATIONS B on B.STN_KEY = (select STN_KEY from BRANCH_NODES E where E.EVEN_HAUL_KEY = D.HAUL_KEY) inner join STATIONS C on C.STN_KEY = (select STN_KEY from BRANCH_NODES E where E.ODD_HAUL_KEY = D.HAUL_KEY) ";
inline constexpr char sqlFindNodes[] = "select A.BRANCH_KEY, FORMAT_FLOAT_STR(B.AXIS_ORDINATE, 3) || '   ' || TRIM_RIGHT(A.NAME) AS AXIS_ORDINATE from BRANCH_LINES A, BRANCH_NODES B ";
inline constexpr char sqlUpdateKilometer[] = "update KILOMETRES set KM_LENGTH = %.3F where KM_KEY = %D";
// Finds the kilometre by its number within a direction, for callers without its KM_KEY. The
// direction is needed because the same number can occur in several of them.
inline constexpr char sqlUpdateKilometerByValue[] = "update KILOMETRES set KM_LENGTH = %.3F where (DIR_KEY = %D) AND (KM_VALUE = %D)";
inline constexpr char sqlBranchOrdinsOffset[] = "execute procedure BRANCH_ORDINS_OFFSET(%D, %.3F);";
// The even end precedes the odd end: {1, 1, "1П", 1, 12.0, 0.0, 0.0, 10.0, 0.0, 0.0, 0, 1} runs
// from 10.000 at the odd end to 12.000 at the even end, with WRONG_WAY 0 and WAY_NUMBER 1.
inline constexpr char sqlInsertHaulWay[] = "insert into HAUL_WAYS (HAUL_WAY_KEY, HAUL_KEY, NAME, EVEN, EVEN_ORDINATE, EVEN_LATITUDE, EVEN_LONGITUDE, ODD_ORDINATE, ODD_LATITUDE, ODD_LONGITUDE, WRONG_WAY, WAY_NUMBER) values(%D, %D, '%S',  %D, %.3F, %.7F, %.7F, %.3F, %.7F, %.7F, %D, %D)";
// WAY_NUMBER is third here but last in sqlInsertHaulWay. It and WRONG_WAY are both integers, so a
// list copied from the insert would not be told apart by type.
inline constexpr char sqlUpdateHaulWay[] = "update HAUL_WAYS set NAME = '%S', EVEN = %D, WAY_NUMBER = %D, EVEN_ORDINATE = %.3F, EVEN_LATITUDE = %.7F, EVEN_LONGITUDE = %.7F, ODD_ORDINATE = %.3F, ODD_LATITUDE = %.7F, ODD_LONGITUDE = %.7F, WRONG_WAY = %D where HAUL_WAY_KEY = %D";
inline constexpr char sqlDeleteHaulWay[] = "delete from HAUL_WAYS where HAUL_WAY_KEY = %D";
inline constexpr char sqlNewBlocksGroup[] = "select BLOCKS_KEYS from NEW_BLOCKS_GROUP(%D, %D, '%S', %D, %D, %D, %D, %D, %D, %D, %D)";
// WAY_KEY is not among the columns, so a section stays on its way. SIGNAL_OFFSET comes last before
// the key, far from the other signal values.
inline constexpr char sqlUpdateBlock[] = "update BLOCKS set NAME = '%S', SIGNAL = %D, SIGNAL_ORDINATE = %.3F,SIGNAL_LATITUDE = %.7F, SIGNAL_LONGITUDE = %.7F,SUPPLY_FREQ = %D, KPT = %D, TONAL = %D, DIELECTRIC_JOINT  = %D,  AUTO_CORRECTION = %D, ROAD_KEY = %D, DIVISION = %D, SIGNAL_OFFSET = %D where BLOCK_KEY = %D";
inline constexpr char sqlUpdateBlocksGroup[] = "execute procedure UPDATE_BLOCKS_GROUP(%D, %D, %D, %D, %D, %D, %D)";
// Takes the key of the way and removes all its sections at once; sqlDeleteBlockTransls and
// sqlDeleteBlockJTCs likewise clear a whole block section.
inline constexpr char sqlDeleteWayBlocks[] = "delete from BLOCKS where WAY_KEY = %D";
inline constexpr char sqlSelectBlock[] = "select * from BLOCKS where BLOCK_KEY = %D";
inline constexpr char sqlNewTranslGroup[] = "select TRANSLS_KEYS from NEW_TRANSL_GROUP(%D, %D, '%S')";
inline constexpr char sqlUpdateTransl[] = "update BLOCK_TRANSLATIONS set TRANSL_NUMBER = %D, TRANSL_ORDINATE = %.3F, TRANSL_LATITUDE = %.7F, TRANSL_LONGITUDE = %.7F, ENABLED = %D where TRANSL_KEY = %D";
inline constexpr char sqlDeleteBlockTransls[] = "delete from BLOCK_TRANSLATIONS where BLOCK_KEY = %D";
inline constexpr char sqlSelectTransl[] = "select * from BLOCK_TRANSLATIONS where TRANSL_KEY = %D";
inline constexpr char sqlNewJTCGroup[] = "select JTCS_KEYS from NEW_JTC_GROUP( %D, %D, %D, '%S', '%S', '%S', '%S')";
inline constexpr char sqlUpdateJTC[] = "update JTCS set NAME = '%S', JTC_GENERATOR = %D, FREQUENCY = %D, MODULATION = %D, ORDINATE = %.3F, LATITUDE = %.7F, LONGITUDE = %.7F, JOINT = %D where JTC_KEY = %D";
inline constexpr char sqlDeleteBlockJTCs[] = "delete from JTCS where BLOCK_KEY = %D";
inline constexpr char sqlSelectJTC[] = "select * from JTCS where JTC_KEY = %D";
// The name of a track circuit is kept on the block's row, while sqlSetTranslTCName keeps one on a
// translation's row. A section divided by one translation thus has two names in two tables.
inline constexpr char sqlSetBlockTCName[] = "update blocks set TC_NAME = '%S'where block_key = %D";
inline constexpr char sqlSetTranslTCName[] = "update block_translations set TC_NAME = '%S' where transl_key = %D";
// PARENT_KEY can be the key of a station or of a block section, and STATIONS_POINT = 1 marks the
// former.
inline constexpr char sqlInsertSaut[] = "insert into SAUT_POINTS (SAUT_KEY, PARENT_KEY, NAME,  STATIONS_POINT, POINT_ORDINATE, SIGNAL_OFFSET, POINT_LATITUDE,  POINT_LONGITUDE, POINT_TYPE, HAUL_CODE, F_SL1, L_SL1, F_SL2, L_SL2, L_I,  EVEN) values(%D, %D, '%S', %D, %.3F, %D, %.7F, %.7F, %D, %D, %D, %.3F, %D, %.3F, %.3F, %D)";
// SIGNAL_OFFSET precedes POINT_ORDINATE here, the reverse of sqlInsertSaut. The parent,
// STATIONS_POINT, POINT_TYPE and EVEN are fixed at insertion.
inline constexpr char sqlUpdateSaut[] = "update SAUT_POINTS set NAME = '%S', SIGNAL_OFFSET = %D, POINT_ORDINATE = %.3F, POINT_LATITUDE = %.7F, POINT_LONGITUDE = %.7F, HAUL_CODE = %D, F_SL1  = %D, L_SL1 = %.3F, F_SL2 = %D, L_SL2 = %.3F, L_I = %.3F where SAUT_KEY = %D";
inline constexpr char sqlDeleteSaut[] = "delete from SAUT_POINTS where SAUT_KEY = %D";
inline constexpr char sqlInsertOtherObj[] = "insert into OTHER_OBJECTS (OBJ_KEY, PARENT_KEY, NAME, OBJ_ORDINATE, OBJ_LATITUDE, OBJ_LONGITUDE, OBJ_LENGTH, OBJ_VARIANT) values(%D, %D, '%S', %.3F, %.7F, %.7F, %D, %D)";
inline constexpr char sqlUpdateOtherObj[] = "update OTHER_OBJECTS set NAME = '%S', OBJ_ORDINATE = %.3F, OBJ_LATITUDE = %.7F, OBJ_LONGITUDE = %.7F,OBJ_LENGTH = %D , OBJ_VARIANT = %D where OBJ_KEY = %D";
inline constexpr char sqlDeleteOtherObj[] = "delete from OTHER_OBJECTS where OBJ_KEY = %D";
// The blank at the end lets a clause be appended directly; sqlGetSessions has it too.
inline constexpr char sqlGetRoutes[] = "select * from GET_ROUTES(%D, %D, %D) ";
inline constexpr char sqlGetRouteContent[] = "select * from GET_ROUTE_CONTENT(%D)";
inline constexpr char sqlSelectRouteView[] = "select * from ROUTE_VIEW";
inline constexpr char sqlCreateRoute[] = "execute procedure CREATE_ROUTE(%D, '%S', '%S')";
inline constexpr char sqlCreateInvertRoute[] = "execute procedure CREATE_INVERT_ROUTE(%D, %D)";
inline constexpr char sqlUpdateRoute[] = "update ROUTES set NAME = '%s' where ROUTE_KEY = %D";
inline constexpr char sqlDeleteRoute[] = "delete from ROUTES where ROUTE_KEY = %D";
inline constexpr char sqlGetSessions[] = "select * from GET_SESSIONS(%D, %D, %D) ";
inline constexpr char sqlGetSessionContent[] = "select * from GET_SESSION_CONTENT(%D, %D)";
inline constexpr char sqlResetSnVars[] = "execute procedure RESET_SN_VARS";
inline constexpr char sqlCreateSession[] = "execute procedure CREATE_SESSION(%D, '%S', '%S', %D, %.3F, %.3F)";
inline constexpr char sqlCloseSession[] = "execute procedure CLOSE_SESSION(%D, %D, %D, %.3F, %.3F, %.3F)";
inline constexpr char sqlSetSessionFinishTime[] = "execute procedure SET_SESSION_FINISH_TIME(%D)";
inline constexpr char sqlDeleteSession[] = "delete from SESSIONS where sn_key = %D";
inline constexpr char sqlUpdateSessionPath[] = "update SESSIONS set SN_FILES_PATH = '%S' where SN_KEY = %D";
// Writes CLOSED in either direction: setting it back to 0 makes the session match sqlFltrNotClosed
// again.
inline constexpr char sqlEditSession[] = "update SESSIONS set NAME = '%S', CLOSED = %D where SN_KEY = %D";
inline constexpr char sqlSelectSession[] = "select NAME, START_TIME, FINISH_TIME, SN_GUID, SN_FILES_PATH, CLOSED, BD_VERSION from SESSIONS where SN_KEY = %D";
// Takes 28 values, among them three runs of file name, first sample and last sample. The result
// texts that follow, from ALSN to ALSN_FALLS, each begin with this row's BLOCK_RES_KEY, so the key
// has to be known before they are filled.
inline constexpr char sqlInsertBlockResults[] = "insert into BLOCKS_RESULTS (BLOCK_RES_KEY, SN_KEY, PARENT_KEY, PARENT_TYPE, BLOCK_NUMBER, RAWFILE_NAME, RAWFILE_BLOCK_BEGINSAMPLE, RAWFILE_BLOCK_ENDSAMPLE, DECODEFILE_NAME,  DECODEFILE_BLOCK_BEGINSAMPLE, DECODEFILE_BLOCK_ENDSAMPLE, MAGNFILE_NAME,  MAGNFILE_BLOCK_BEGINSAMPLE, MAGNFILE_BLOCK_ENDSAMPLE, BEGIN_DISTANCE, BEGIN_ORDINATE, END_DISTANCE, END_ORDINATE,  DISTANCE_CORRECTION, MEASURE_LENGTH, I_IN_ALSN, I_OUT_ALSN, I_IN_ALSEN,  I_OUT_ALSEN, KPT, BOUND_TYPE, START_TIME, FULL_MEASURE) values (%D, %D, %D, %D, %D, '%S', %D, %D, '%S', %D, %D, '%S', %D, %D, %.3F, %.3F, %.3F,%.3F, %.3F, %.3F, %.1F, %.1F, %.1F, %.1F, %D, %D, '%S', %D)";
// The signal is bound as text, unlike the integer ALSEN_CODE of sqlInsertALSENResult.
inline constexpr char sqlInsertALSNResult[] = "insert into ALSN_RESULTS (BLOCK_RES_KEY, ALSN_NUMBER, ALSN_SIGNAL, IMP1, INT1, IMP2, INT2, IMP3, INT3, CIKL, ALSN_SAMPLE, ALSN_DISTANCE, ALSN_ORDINATE, ALSN_COUNT, ALSN_I,  ALSN_I_AVG) values (%D, %D, '%S', %D, %D, %D, %D, %D, %D, %D, %D, %.3F, %.3F, %D, %.2F, %.2F)";
inline constexpr char sqlInsertALSENResult[] = "insert into ALSEN_RESULTS (BLOCK_RES_KEY, ALSEN_NUMBER, ALSEN_CODE, MEASURE_FREQ, ALSEN_SAMPLE, ALSEN_DISTANCE, ALSEN_ORDINATE, ALSEN_COUNT, ALSEN_I, ALSEN_I_AVG) values (%D, %D, %D, %.2F, %D, %.3F, %.3F, %D, %.2F, %.2F)";
// F0 and FMOD are whole numbers, while their measured counterparts keep two decimals; each
// measured value directly follows its nominal one.
inline constexpr char sqlInsertJTCResult[] = "insert into JTC_RESULTS (BLOCK_RES_KEY, JTC_RES_NUMBER, GEN_SAMPLE, GEN_DISTANCE, GEN_ORDINATE, I, F0, F0_MEAS, FMOD,  FMOD_MEAS) values (%D, %D, %D, %.3F, %.3F, %.1F, %D, %.2F, %D, %.2F)";
inline constexpr char sqlInsertSautResult[] = "insert into SAUT_RESULTS (BLOCK_RES_KEY,  SAUT_RES_NUMBER, SAUT_SAMPLE, SAUT_DISTANCE, SAUT_ORDINATE, F_SL1, F_SL2, F_SL1_MEAS, F_SL2_MEAS, L1, L2, LI, I1, I2, SAUT_CODE1, SAUT_CODE2) values (%D, %D, %D, %.3F, %.3F, %D, %D, %.3F, %.3F, %.3F, %.3F, %.3F, %.1F, %.1F, %D, %D)";
inline constexpr char sqlInsertJoint[] = "insert into JOINTS (BLOCK_RES_KEY, JOINT_NUMBER, JOINT_SAMPLE, JOINT_DISTANCE, JOINT_ORDINATE, JOINT_RESISTANCE_R, JOINT_RESISTANCE_L, JOINT_TYPE)  values (%D, %D, %D, %.3F, %.3F, %.3F, %.3F, %D)";
inline constexpr char sqlInsertKPT[] = "insert into KPT (BLOCK_RES_KEY, KPT_NUMBER, KPT_SAMPLE, KPT_DISTANCE, KPT_ORDINATE, OLD_VALUE, NEW_VALUE)  values (%D, %D, %D, %.3F, %.3F, %D, %D)";
inline constexpr char sqlInsertOrdinJump[] = "insert into ORDIN_JUMPS (BLOCK_RES_KEY, JUMP_NUMBER, JUMP_SAMPLE, JUMP_DISTANCE, JUMP_ORDINATE, JUMP_VALUE)  values (%D, %D, %D, %.3F, %.3F, %.3F)";
inline constexpr char sqlInsertALSNFall[] = "insert into ALSN_FALLS (BLOCK_RES_KEY, ALSN_FALL_NUMBER, ALSN_FALL_SAMPLE, ALSN_FALL_DISTANCE,  ALSN_FALL_ORDINATE, ALSN_FALL_VALUE)  values (%D, %D, %D, %.3F, %.3F, %.2F)";
inline constexpr char sqlGetBDVersion[] = "execute procedure GET_BD_VERSION";
inline constexpr char sqlSetTriggersActive[] = "execute procedure SET_TRIGGERS_ACTIVE(%D);";
inline constexpr char sqlCheckTriggersState[] = "select * from CHECK_TRIGGERS_STATE;";
// The explicit order matters because a table's rows have none of their own. PREF_KEY is only
// sorted by, not returned.
inline constexpr char sqlSelectPreferences[] = "select CAPTION, PREF_VALUE,PREF_TYPE, DEF_VALUE from PREFERENCES order by PREF_KEY";
// The caption serves as the key, so rows that shared a caption would all be changed together.
inline constexpr char sqlUpdatePreference[] = "update PREFERENCES set PREF_VALUE = '%S' where CAPTION = '%S'";

}  // namespace orb
