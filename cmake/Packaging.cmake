# The Debian package, made by `cpack --preset package` (scripts/package.sh does it all):
# lexidrift_<version>_<arch>.deb, its run-time dependencies worked out by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lexidrift)
set(CPACK_PACKAGE_VENDOR "The Lexidrift developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measure how vocabulary richness varies along a text")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Lexidrift slides a window of a fixed number of words along a text and\n"
    "counts, for every full window, the distinct words (types) and the words\n"
    "that occur once (hapax legomena). It writes the two series and their\n"
    "distributions next to each text, from which the moving-average type-token\n"
    "ratio (MATTR) follows.\n"
    "\n"
    "The package holds the desktop program lexidrift and the command\n"
    "lexidrift-batch, which does the same for whole corpora from the command line,\n"
    "and the module lexidrift for Debian's python3.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LEXIDRIFT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-wine)  # Tahoma for the window; it falls back without
# The Python module is built for Debian's python3 (3.11); numpy, pandas, Dask and matplotlib
# are used when present.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "python3 (>= 3.11~), python3 (<< 3.12), python3-numpy, python3-pandas, python3-matplotlib")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
