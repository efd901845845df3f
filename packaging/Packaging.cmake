# What the Debian packages carry beyond the programs: the pictures, desktop entry and icons of the program, its
# AppStream metainfo and man pages, and the relay's service unit and configuration. `cpack -G DEB` in the build
# folder makes two packages, fernlow and fernlow-relay, installing under /usr. Nothing in either starts by itself:
# the relay's unit is installed, not enabled, and starting at login stays the program's own switch.
include(GNUInstallDirs)

set(packaging_source ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_build ${PROJECT_BINARY_DIR}/packaging)

# Man pages and the changelog are installed compressed, without the time in the gzip header, so that two builds of
# the same source give the same packages.
set(compressed)
foreach(page IN ITEMS man/fernlow.1 man/fernlow-relay.8 debian/changelog)
  get_filename_component(name ${page} NAME)
  configure_file(${packaging_source}/${page} ${packaging_build}/${name} @ONLY)
  add_custom_command(OUTPUT ${packaging_build}/${name}.gz
                     COMMAND gzip -9nf -k ${packaging_build}/${name}
                     DEPENDS ${packaging_build}/${name} VERBATIM)
  list(APPEND compressed ${packaging_build}/${name}.gz)
endforeach()
configure_file(${packaging_source}/app.fernlow.Fernlow.metainfo.xml ${packaging_build}/app.fernlow.Fernlow.metainfo.xml
               @ONLY)

# The icons at the hicolor sizes, drawn by our own lamb painter.
set(icon_folder ${packaging_build}/icons)
add_custom_command(OUTPUT ${icon_folder}/256x256/apps/fernlow.png
                   COMMAND fernlow_make_icons ${icon_folder}
                   DEPENDS fernlow_make_icons VERBATIM)
add_custom_target(fernlow_packaging ALL DEPENDS ${compressed} ${icon_folder}/256x256/apps/fernlow.png)

install(FILES ${packaging_build}/fernlow.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT app)
install(FILES ${packaging_build}/fernlow-relay.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT relay)
install(FILES ${packaging_build}/app.fernlow.Fernlow.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT app)
install(DIRECTORY ${icon_folder}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor COMPONENT app)
install(FILES ${packaging_source}/icons/fernlow-symbolic.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps COMPONENT app)
# Every package has its copyright file and changelog; a native package's changelog is changelog.gz.
set(packaging_components app relay)
set(packaging_packages fernlow fernlow-relay)
foreach(component package IN ZIP_LISTS packaging_components packaging_packages)
  install(FILES ${packaging_source}/debian/copyright ${packaging_build}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# The relay's unit goes where Debian 12 keeps the units of packages; its configuration, which holds the server key,
# goes to /etc when installed under /usr (else beside the prefix), readable by root only.
install(FILES ${packaging_source}/systemd/fernlow-relay.service DESTINATION lib/systemd/system COMPONENT relay)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(etc /etc)
  else()
    set(etc \"\${CMAKE_INSTALL_PREFIX}/etc\")
  endif()
  file(INSTALL DESTINATION \"\${etc}/fernlow-relay\" TYPE FILE PERMISSIONS OWNER_READ OWNER_WRITE
       FILES \"${packaging_source}/relay/relay.json\")
" COMPONENT relay)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fernlow)
set(CPACK_PACKAGE_VENDOR "The Fernlow developers")
set(CPACK_PACKAGE_CONTACT "The Fernlow developers <maintainers@fernlow.app>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL app relay)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://fernlow.app)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_APP_PACKAGE_NAME fernlow)
set(CPACK_DEBIAN_APP_PACKAGE_SECTION x11)
# Qt's platform plugins are loaded, not linked, so the dependency on them is named here; the linked libraries'
# packages come from dpkg-shlibdeps and are added to it.
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_APP_PACKAGE_RECOMMENDS "libglib2.0-bin")
set(CPACK_COMPONENT_APP_DESCRIPTION "living meadow with sheep behind the desktop icons
Fernlow turns the desktop background into a small living meadow: clouds drift
over a painted sky, a piece of cloud pulled down and dropped on the grass
becomes a sheep, and friends can share a pasture through a relay.")
set(CPACK_DEBIAN_RELAY_PACKAGE_NAME fernlow-relay)
set(CPACK_DEBIAN_RELAY_PACKAGE_SECTION net)
set(CPACK_COMPONENT_RELAY_DESCRIPTION "relay and pairing service for Fernlow's shared pastures
fernlow-relay serves the rooms that friends' Fernlow programs meet in, and the
six-digit codes they pair with, over WebSockets. It comes as a sandboxed
systemd service, installed but not enabled.")
set(CPACK_DEBIAN_RELAY_PACKAGE_CONTROL_EXTRA ${packaging_source}/debian/relay/conffiles)
include(CPack)
