# CPack pre-build step of the Debian package: Debian keeps games' programs in /usr/games.
# The program still finds its art at ../share/zorbel from there.
file(GLOB staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/bin"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
foreach(bin IN LISTS staged)
  get_filename_component(usr "${bin}" DIRECTORY)
  file(RENAME "${bin}" "${usr}/games")
endforeach()
