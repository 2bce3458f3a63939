# Install layout (GNUInstallDirs): the program in bin, the assets in share/zorbel, where the
# program looks for them beside itself (../share/zorbel); then the desktop entry, metainfo, icons,
# manual page and documents; and the Debian package through CPack.
include(GNUInstallDirs)

set(ZORBEL_DIST ${CMAKE_CURRENT_SOURCE_DIR}/dist)
set(ZORBEL_APP_ID com.tarnwick.Zorbel)

# Debian wants the manual page and the changelog compressed, reproducibly (-n: no name or time).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(ZORBEL_GZ_DIR ${CMAKE_BINARY_DIR}/dist)
foreach(doc zorbel.6 changelog)
  add_custom_command(
    OUTPUT ${ZORBEL_GZ_DIR}/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZORBEL_GZ_DIR}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${GZIP_PROGRAM} ${ZORBEL_DIST}/${doc} ${ZORBEL_GZ_DIR}/${doc}.gz
    DEPENDS ${ZORBEL_DIST}/${doc}
    COMMENT "Compressing ${doc}"
    VERBATIM)
  list(APPEND ZORBEL_GZ_FILES ${ZORBEL_GZ_DIR}/${doc}.gz)
endforeach()
add_custom_target(zorbel_docs ALL DEPENDS ${ZORBEL_GZ_FILES})

install(TARGETS zorbel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${ZORBEL_ASSET_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zorbel
        PATTERN .stamp EXCLUDE PATTERN assets.txt EXCLUDE)
install(FILES ${ZORBEL_DIST}/Harrowprint-OFL.txt ${ZORBEL_DIST}/Comfortaa-OFL.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zorbel)
install(DIRECTORY ${ZORBEL_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${ZORBEL_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZORBEL_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZORBEL_GZ_DIR}/zorbel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${ZORBEL_GZ_DIR}/changelog.gz ${ZORBEL_DIST}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorbel)

set(CPACK_PACKAGE_NAME zorbel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tarnwick)
set(CPACK_PACKAGE_CONTACT "Zorbel developers <zorbel@tarnwick.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arithmetic game: answer before the falling cube lands")
set(CPACK_PACKAGE_DESCRIPTION
    "Pick an operation (add, subtract, multiply or divide) and one of fifteen
levels. A question such as 3 + 4 = ? points at a space of a six by eight board:
tap the space with the answer before the falling cube lands on it. The best
score of every level is kept.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links come from dpkg-shlibdeps; SDL_mixer and libcurl are opened at
# run time, so dpkg-shlibdeps cannot see them and they are named here; xdg-open opens the links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-mixer-2.0-0 (>= 2.6.0), libcurl4 (>= 7.16.2) | libcurl3-gnutls (>= 7.16.2)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/deb_games_dir.cmake)
include(CPack)
