# Extraction of one downloaded archive through the zip component.
setup_library(setup_unzip
  SOURCES Unzip.cpp
  LINK setup_zip setup_web_page_hint setup_log setup_base
)
