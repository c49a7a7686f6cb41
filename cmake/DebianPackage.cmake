# "cpack -G DEB" makes two Debian packages: kolvane (the command line, the companion TeX
# package, manual pages, completion, arara's rule) and kolvane-gui (the window, its desktop entry and icon).
# Debian's TeX indexes /usr/share/texmf by itself: tex-common's file trigger on that tree runs
# mktexlsr whenever a package adds or removes files there, so the package needs no scripts.

set(KOLVANE_MAINTAINER "The kolvane authors <kolvane@example.org>"
    CACHE STRING "Maintainer field of the Debian packages")

# Every package's doc directory holds Debian's copyright file (the licence) and changelog.
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(debian_dir ${CMAKE_BINARY_DIR}/debian)
file(WRITE ${debian_dir}/changelog
     "kolvane (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}; CHANGELOG.md.gz beside this file says what changed.\n\n"
     " -- ${KOLVANE_MAINTAINER}  ${changelog_date}\n")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n" "\n " licence "${licence}")
file(WRITE ${debian_dir}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: kolvane\n\n"
     "Files: *\nCopyright: 2026 The kolvane authors\nLicense: Expat\n ${licence}\n")
find_program(GZIP_EXECUTABLE gzip REQUIRED)
foreach(text changelog CHANGELOG.md)
  set(source ${debian_dir}/${text})
  if(text STREQUAL CHANGELOG.md)
    set(source ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  endif()
  execute_process(COMMAND ${GZIP_EXECUTABLE} -9nc ${source}
                  OUTPUT_FILE ${debian_dir}/${text}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
foreach(component cli gui)
  set(package kolvane)
  if(component STREQUAL gui)
    set(package kolvane-gui)
  endif()
  install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz ${debian_dir}/CHANGELOG.md.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KOLVANE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION tex)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Each package's description begins with its own synopsis; CPack would put the project's
# summary before it, so that the first line of the long description repeated the synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME kolvane)
# What `kolvane build` starts: latex, dvips and pdflatex, psfrag, the preview package, gs.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS
    "texlive-latex-base, texlive-latex-recommended, preview-latex-style, ghostscript")
# Type 1 outlines for the T1-encoded fonts, so that no label is set in a bitmap font.
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "cm-super")
# The scripts of the figure-document route: psselect, ps2eps and bbox, epstopdf.
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS "psutils, ps2eps, texlive-font-utils, latexmk")
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "psfrag figures of a LaTeX document to PDF for pdflatex
kolvane turns every psfrag figure of a LaTeX document into a PDF with its
labels typeset, stored where pdflatex looks for it, so that the document
builds with pdflatex. Its build command runs LaTeX once on the real
document, then dvips and Ghostscript, and redoes only what changed; labels
are never cut. The companion LaTeX package kolvane.sty lays each PDF out
as LaTeX and dvips lay out the EPS.
.
This package holds the command line, the companion package, the manual
pages, the shell completion and a rule for arara.")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME kolvane-gui)
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION tex)
set(CPACK_COMPONENT_GUI_DEPENDS cli)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "psutils, ps2eps, texlive-font-utils")
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "window of kolvane, psfrag figures to PDF for pdflatex
kolvane turns every psfrag figure of a LaTeX document into a PDF with its
labels typeset, stored where pdflatex looks for it, so that the document
builds with pdflatex.
.
This package holds the window (Qt 6), its desktop entry and icon: load a
master file and press Build, or Generate, then Run!.")
