# Where the program's files go: beside the built program, into an installed prefix, into a
# Debian package. The program finds its data folder at start (kit/core/ofDataFolder.h): the
# folder `data` beside it, else the operator's own folder seeded from <prefix>/share/qzmapper/data.

# The defaults the program ships (the test card). Settings are the operator's, never shipped.
set(QZ_SHIPPED_DATA_DIR "${CMAKE_SOURCE_DIR}/bin/data")
file(GLOB_RECURSE QZ_SHIPPED_DATA CONFIGURE_DEPENDS RELATIVE "${QZ_SHIPPED_DATA_DIR}"
  "${QZ_SHIPPED_DATA_DIR}/image/*")

# The build's program runs with `data` beside it: build/bin/data, which holds a copy of the
# defaults and whatever the program saves. Tests take the test card from here.
set(QZ_BUILD_DATA_DIR "${CMAKE_BINARY_DIR}/bin/data")
set(QZ_TEST_CARD "${QZ_BUILD_DATA_DIR}/image/clr_fk_brd.png")
set(copies "")
foreach(file ${QZ_SHIPPED_DATA})
  add_custom_command(OUTPUT "${QZ_BUILD_DATA_DIR}/${file}"
    COMMAND ${CMAKE_COMMAND} -E copy "${QZ_SHIPPED_DATA_DIR}/${file}" "${QZ_BUILD_DATA_DIR}/${file}"
    DEPENDS "${QZ_SHIPPED_DATA_DIR}/${file}" VERBATIM)
  list(APPEND copies "${QZ_BUILD_DATA_DIR}/${file}")
endforeach()
add_custom_target(qz_data ALL DEPENDS ${copies})
add_dependencies(qzmapper qz_data)

# An installed program is <prefix>/bin/qzmapper with its defaults in <prefix>/share/qzmapper/data:
# fixed folders, since the program finds the one from the other.
install(TARGETS qzmapper RUNTIME DESTINATION bin)
if(TARGET qz_spout_sender)
  install(TARGETS qz_spout_sender RUNTIME DESTINATION bin)
endif()
foreach(file ${QZ_SHIPPED_DATA})
  get_filename_component(folder "${file}" DIRECTORY)
  install(FILES "${QZ_SHIPPED_DATA_DIR}/${file}" DESTINATION "share/qzmapper/data/${folder}")
endforeach()
install(FILES "${CMAKE_SOURCE_DIR}/README.md" DESTINATION share/doc/qzmapper)

# cpack -G DEB (in the build folder): a Debian package for /usr whose run-time dependencies
# dpkg-shlibdeps (package dpkg-dev) reads off the installed programs.
set(CPACK_PACKAGE_NAME qzmapper)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "projection-mapping display program")
set(CPACK_PACKAGE_DESCRIPTION "Shows a live texture from a sender as quads with blended overlaps, warped
through a grid of control points, on the main window or across extra monitors.")
set(CPACK_PACKAGE_CONTACT "qzmapper developers <qzmapper@localhost>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
