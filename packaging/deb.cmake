# The Debian package: cpack -G DEB in the build folder. It holds whatever the project's install
# rules put in place, under /usr; packaging/debian_files.cmake then adds what Debian asks of every
# package (copyright, changelog, compressed manuals) in the staging folder.
set(CPACK_PACKAGE_NAME mz4-ao-poweron-safe)  # Debian package names take no underscore
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT
    "mz4_ao_poweron_safe maintainers <maintainers@users.noreply.c-seed-36d482a6.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator form for analog output modules of a controller")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "One form to pick a module's slot and channel, type a value, and write or read\n"
  "the channel's output, its power-on value and its safe value, or configure,\n"
  "read back, reset and refresh the module's watchdog, through the controller's\n"
  "I/O library libzubsdk. A simulated rack takes the library's place by default.\n"
  "The command-line companion mz4ao runs the same operations from a shell.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies from dpkg-shlibdeps, which also finds the private libzubsdk. Qt loads its
# X11 platform plugin at run time, so no library link names that package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${ZUB_PRIVATE_LIBDIR}/simulated)

# Which libzubsdk.so.1 the programs load is Debian's alternatives' to say: the package holds the
# simulated rack in simulated/ (debian_files.cmake moves it there), and its postinst registers
# it for the link the programs' run path reaches, which no package owns. A user's own library
# registered for the same link then survives reinstalls and upgrades.
set(ZUB_ALTERNATIVE mz4_ao_poweron_safe-libzubsdk)
set(ZUB_LIBRARY_LINK /usr/${ZUB_PRIVATE_LIBDIR}/libzubsdk.so.1)
set(ZUB_SIMULATED_LIBRARY /usr/${ZUB_PRIVATE_LIBDIR}/simulated/libzubsdk.so.1)
foreach(script postinst prerm)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${script}.in ${CMAKE_BINARY_DIR}/debian/${script}
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/postinst
                                       ${CMAKE_BINARY_DIR}/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_ZUB_PRIVATE_LIBDIR ${ZUB_PRIVATE_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

set(CPACK_ZUB_LICENSE_FILE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_ZUB_CHANGELOG_FILE ${CMAKE_CURRENT_LIST_DIR}/changelog)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake)

set(CPACK_GENERATOR DEB)
include(CPack)
