# Recognising a web page downloaded in place of a file.
setup_library(setup_web_page_hint
  SOURCES WebPageHint.cpp
  LINK setup_base
)
