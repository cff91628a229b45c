# The documents of an installed tree, as a Debian package wants them in share/doc/zrv2 and the man
# folder: the copyright, a changelog and the man pages, compressed with gzip -9n (no name or time
# in the header, so every build makes the same bytes).
find_program(ZRV2_GZIP gzip REQUIRED)
set(zrv2_documents ${CMAKE_BINARY_DIR}/documents)

# The changelog's date follows SOURCE_DATE_EPOCH when it is set, for a reproducible package.
string(TIMESTAMP zrv2_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${zrv2_documents}/changelog @ONLY)

set(zrv2_man_pages zrv2cli.1 zrv2sim.1)
if(ZRV2_WITH_WINDOW)
  list(APPEND zrv2_man_pages zrv2reader.1)
endif()
set(zrv2_compressed)
foreach(document ${zrv2_man_pages} changelog)
  if(document IN_LIST zrv2_man_pages)
    set(source ${CMAKE_SOURCE_DIR}/doc/man/${document})
  else()
    set(source ${zrv2_documents}/${document})
  endif()
  set(copy ${zrv2_documents}/compressed/${document})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${ZRV2_GZIP} -9nf ${copy}
    DEPENDS ${source} VERBATIM)
  list(APPEND zrv2_compressed ${copy}.gz)
endforeach()
add_custom_target(zrv2_documents ALL DEPENDS ${zrv2_compressed})

list(TRANSFORM zrv2_man_pages REPLACE "(.+)" "${zrv2_documents}/compressed/\\1.gz")
install(FILES ${zrv2_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${zrv2_documents}/compressed/changelog.gz
  DESTINATION ${ZRV2_INSTALL_DOCDIR})
