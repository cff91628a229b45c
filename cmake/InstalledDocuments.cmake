# The documents of an installed tree, as a Debian package wants them in share/doc/zrv2 and the man
# folder: the copyright, a changelog and the man pages, compressed with gzip -9n (no name or time
# in the header, so every build makes the same bytes).
find_program(ZRV2_GZIP gzip REQUIRED)
set(zrv2_documents ${CMAKE_BINARY_DIR}/documents)

# The changelog's date follows SOURCE_DATE_EPOCH when it is set, for a reproducible package.
string(TIMESTAMP zrv2_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${zrv2_documents}/changelog @ONLY)

set(zrv2_compressed)
foreach(document man/zrv2cli.1 man/zrv2reader.1 man/zrv2sim.1 changelog)
  if(document MATCHES "^man/")
    set(source ${CMAKE_SOURCE_DIR}/doc/${document})
  else()
    set(source ${zrv2_documents}/${document})
  endif()
  get_filename_component(name ${document} NAME)
  set(copy ${zrv2_documents}/compressed/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${ZRV2_GZIP} -9nf ${copy}
    DEPENDS ${source} VERBATIM)
  list(APPEND zrv2_compressed ${copy}.gz)
endforeach()
add_custom_target(zrv2_documents ALL DEPENDS ${zrv2_compressed})

install(FILES ${zrv2_documents}/compressed/zrv2cli.1.gz ${zrv2_documents}/compressed/zrv2reader.1.gz
  ${zrv2_documents}/compressed/zrv2sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${zrv2_documents}/compressed/changelog.gz
  DESTINATION ${ZRV2_INSTALL_DOCDIR})
