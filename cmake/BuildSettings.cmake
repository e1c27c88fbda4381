# Settings of the build: fixed when the program is built, never stored at run time.
set(TARVEL_ORGANIZATION_DOMAIN "tarvel.invalid" CACHE STRING "Organisation domain given to QSettings")
set(TARVEL_PRODUCT_URL "https://tarvel.invalid/" CACHE STRING "Product page (About box, version questions)")
set(TARVEL_HELP_URL "file:///usr/share/doc/tarvel/README.md" CACHE STRING "Help page opened by View help")
set(TARVEL_VERSION_TEXT "${PROJECT_VERSION}" CACHE STRING "Version text of the About box")
set(TARVEL_ABOUT_SUBTITLE "Planarian gene expression library" CACHE STRING "Subtitle of the About box")
set(TARVEL_OWNERSHIP_LINE "Tarvel is free to use for research and teaching." CACHE STRING "Ownership line of the About box")
set(TARVEL_QT_LICENSE_URL "https://www.gnu.org/licenses/lgpl-3.0.html" CACHE STRING "Licence link of the Qt credit")
set(TARVEL_ICONS_LICENSE_URL "https://creativecommons.org/licenses/by/3.0/" CACHE STRING "Licence link of the 16-pixel icon set")
# Outside services: scheme and host only; the program adds the paths.
set(TARVEL_UNIPROT_URL "https://www.uniprot.org" CACHE STRING "Base address (scheme and host) of UniProt")
set(TARVEL_SMEDGD_URL "https://smedgd.stowers.org" CACHE STRING "Base address (scheme and host) of SmedGD")
set(TARVEL_GENBANK_URL "https://www.ncbi.nlm.nih.gov" CACHE STRING "Base address (scheme and host) of NCBI GenBank")
set(TARVEL_SILK_ICON_DIR "/usr/share/icons/silk/16x16" CACHE PATH "Folder of the 16-pixel icons (Debian famfamfam-silk)")

if(EXISTS "${CMAKE_SOURCE_DIR}/../shared/ontology/plana.owl")
    get_filename_component(_tarvel_default_owl "${CMAKE_SOURCE_DIR}/../shared/ontology/plana.owl" ABSOLUTE)
else()
    set(_tarvel_default_owl "")
endif()
set(TARVEL_ONTOLOGY_FILE "${_tarvel_default_owl}" CACHE FILEPATH
    "Published planarian anatomy ontology (OWL) compiled in; empty: the small built-in one")
