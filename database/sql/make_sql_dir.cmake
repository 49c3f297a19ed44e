# Fills the SQL folder of the database tools: create_empty_orbbd.sql (the
# tables followed by the server code), update_server_code.sql, the
# update_vNN.sql scripts of the structure update (a comment only where a
# version changed no table), and the two halves of loading another database
# (extract_from_bd.sql, load_to_bd.sql).
# -DSRC=<database/sql> -DDST=<folder>
file(MAKE_DIRECTORY ${DST})
file(READ ${SRC}/orbbd_tables.sql tables)
file(READ ${SRC}/update_server_code.sql code)
file(WRITE ${DST}/create_empty_orbbd.sql.tmp "${tables}\n${code}")
file(RENAME ${DST}/create_empty_orbbd.sql.tmp ${DST}/create_empty_orbbd.sql)
configure_file(${SRC}/update_server_code.sql ${DST}/update_server_code.sql COPYONLY)
configure_file(${SRC}/extract_from_bd.sql ${DST}/extract_from_bd.sql COPYONLY)
configure_file(${SRC}/load_to_bd.sql ${DST}/load_to_bd.sql COPYONLY)
foreach(v 13 16 24 26 31 32 33 34 35 36 37 39 41 42 54 56 58 60)
  if(EXISTS ${SRC}/update_v${v}.sql)
    configure_file(${SRC}/update_v${v}.sql ${DST}/update_v${v}.sql COPYONLY)
  else()
    file(WRITE ${DST}/update_v${v}.sql "/* Structure version ${v}: no change of the tables. */\n")
  endif()
endforeach()
