# Where `cmake --install` puts the program, its desktop entry, icons, metainfo and manual page,
# and the Debian package that CPack makes of them (scripts/package).
include(GNUInstallDirs)

# One version for the program and the package: the client's own, with the hyphens that Debian
# reads as a revision turned into tildes (pre-release markers).
file(STRINGS ${CMAKE_SOURCE_DIR}/src/net/connection.cpp version_line
  REGEX "vesk_client_version = \"[^\"]+\"")
string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" QUORVETH_VERSION "${version_line}")
string(REPLACE "-" "~" QUORVETH_PACKAGE_VERSION "${QUORVETH_VERSION}")

set(app_id net.quorveth.Quorveth)
set(data_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS quorveth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/${app_id}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications PERMISSIONS ${data_permissions})
install(FILES ${CMAKE_SOURCE_DIR}/data/${app_id}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo PERMISSIONS ${data_permissions})
foreach(size 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/quorveth-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME quorveth.png PERMISSIONS ${data_permissions})
endforeach()

# Debian wants manual pages and changelogs compressed, reproducibly (no name or time inside).
find_program(GZIP gzip REQUIRED)
set(compressed_man ${CMAKE_BINARY_DIR}/quorveth.6.gz)
set(compressed_changelog ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${compressed_man}
  COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/docs/quorveth.6 > ${compressed_man}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/quorveth.6 VERBATIM)
add_custom_command(OUTPUT ${compressed_changelog}
  COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/data/changelog.Debian > ${compressed_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/changelog.Debian VERBATIM)
add_custom_target(quorveth_docs ALL DEPENDS ${compressed_man} ${compressed_changelog})
install(FILES ${compressed_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 PERMISSIONS ${data_permissions})
install(FILES ${compressed_changelog} ${CMAKE_SOURCE_DIR}/data/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorveth PERMISSIONS ${data_permissions})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorveth)
set(CPACK_PACKAGE_VERSION ${QUORVETH_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT "The Quorveth developers <client@quorveth.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "client for the online text game Quorveth")
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop client for the text-based online role-playing game Quorveth. It\n"
  "connects to the game server over TLS, shows the server's coloured text in a\n"
  "scrollback window and sends what the player types. Beside the text it shows\n"
  "a status bar with sky, clock and ping, vital bars, a group display, an\n"
  "automap, tabbed channels, popup windows and button bars, and plays sound\n"
  "effects from a sound pack that it keeps up to date by itself.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The program sits in bin/ like any other prefix's, and Debian's games section asks for games/:
# a network client it is.
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quorveth.net/")
# The libraries the program links come from dpkg-shlibdeps, so they follow the build machine.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS firefox-esr)
# The speech library comes with the shared libraries above; the service it talks to does not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS speech-dispatcher)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
